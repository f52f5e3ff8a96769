export { HomeScreen as default } from '@quorvane/app/features/home/HomeScreen.tsx';
