export { Custom404ErrorComponent as default } from '@quorvane/app/provider/Custom404ErrorComponent.tsx';
