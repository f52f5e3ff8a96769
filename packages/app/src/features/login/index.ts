export { AuthorizeScreen } from './AuthorizeScreen';
export { LoginPage } from './LoginPage';
export { OnLoginSuccessScreen } from './OnLoginSuccessScreen';
