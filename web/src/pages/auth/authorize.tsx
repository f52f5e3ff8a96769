export { AuthorizeScreen as default } from '@quorvane/app/features/login/AuthorizeScreen.tsx';
