export { AccountScreen } from './AccountScreen';
export { SignOutButton } from './SignOutButton';
