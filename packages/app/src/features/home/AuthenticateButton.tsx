import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { dontProceedWithOutdatedNativeApp } from '../../utils/nativeAppVersion';
import { authenticate, type AuthenticateType } from '../auth/authenticate';
import { useAuth } from '../auth/useAuth';

const LOOKS = {
  login: { label: 'Log in', icon: 'log-in-outline', page: 'sign-in' },
  signup: { label: 'Sign up', icon: 'person-add-outline', page: 'registration' },
} as const;

/** Sign-in or sign-up from the landing page, behind the desktop build's version gate. */
export function AuthenticateButton({ authenticate_type }: { authenticate_type: AuthenticateType }) {
  const auth = useAuth();
  const { createToast } = useToast();
  if (auth.isAuthenticated) return null;
  const look = LOOKS[authenticate_type];

  const onPress = async () => {
    if (!(await dontProceedWithOutdatedNativeApp(createToast))) return;
    createToast({ message: `Sending you to ${look.page} page...`, variant: 'primary' });
    try {
      await authenticate({ loginWithRedirect: auth.loginWithRedirect, authenticate_type });
    } catch (error) {
      console.error(error);
      createToast({ message: 'Failed to redirect you to the authentication page', variant: 'primary' });
    }
  };

  return <Button variant="solid" colorScheme="primary" width={180} label={look.label} icon={look.icon} onPress={onPress} />;
}
