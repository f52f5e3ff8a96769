export { Custom404ErrorComponent, NOT_FOUND_TITLE } from './Custom404ErrorComponent';
export { CustomErrorComponent } from './CustomErrorComponent';
export { Provider } from './Provider';
export { APP_DESCRIPTION, QuorvaneNextApp, appDocumentTitle } from './QuorvaneNextApp';
export { SafeArea } from './SafeArea';
