import { Button } from '../../design/button/Button';
import { QuorvaneLogo } from '../../design/display/logo';
import { useAuth } from '../auth/useAuth';
import { AuthenticateButton } from './AuthenticateButton';
import { EnvironmentDetailsComponent } from './EnvironmentDetailsComponent';

/** The landing page: what Quorvane is, and the way in. */
export function HomeScreen() {
  const auth = useAuth();
  return (
    <main className="m-3 flex flex-1 flex-col items-center justify-center gap-2 p-3 sm:gap-4">
      <QuorvaneLogo scale={0.2} />
      <p className="max-w-xl text-center text-tertiary">
        Quorvane measures electrical signals across the body with a clinic scanner and turns them into clear health
        insights.
      </p>
      <EnvironmentDetailsComponent />
      <div className="flex flex-row flex-wrap items-center justify-center gap-8">
        {auth.isAuthenticated ? (
          <Button variant="solid" colorScheme="primary" label="Go to your account" icon="person-circle-outline" href="/account" />
        ) : (
          <>
            <AuthenticateButton authenticate_type="login" />
            <AuthenticateButton authenticate_type="signup" />
          </>
        )}
      </div>
    </main>
  );
}
