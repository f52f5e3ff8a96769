export { AuthenticateButton } from './AuthenticateButton';
export { EnvironmentDetailsComponent, environmentDetailsText } from './EnvironmentDetailsComponent';
export { HomeScreen } from './HomeScreen';
