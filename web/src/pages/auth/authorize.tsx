export { AuthorizeScreen as default } from '@quorvane/app';
