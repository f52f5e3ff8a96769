import { useTRPC } from '@quorvane/trpc-client';
import { useSWRConfig } from 'swr';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { handleLogout } from '../auth/handleLogout';
import { useAuth } from '../auth/useAuth';

function failureText(error: unknown): string {
  return error instanceof Error ? `${error.name}: ${error.message}` : String(error);
}

export function SignOutButton() {
  const auth = useAuth();
  const trpc = useTRPC();
  const { mutate } = useSWRConfig();
  const { createToast } = useToast();
  const onPress = async () => {
    try {
      await handleLogout(auth.logout, trpc, mutate);
      createToast({ message: 'Successfully logged out!', variant: 'success' });
    } catch (error) {
      console.error(error);
      createToast({ message: `Failed to log out: ${failureText(error)}`, variant: 'failure' });
    }
  };
  return <Button variant="solid" colorScheme="destructive" label="Sign Out" icon="log-out-outline" onPress={onPress} />;
}
