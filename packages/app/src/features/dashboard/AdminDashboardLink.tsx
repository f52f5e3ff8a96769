import { Button } from '../../design/button/Button';
import { useAuth } from '../auth/useAuth';
import { useAdmin } from '../auth/userRoles';

/** The way to the administration tools, for signed-in administrators only. */
export function AdminDashboardLink() {
  const auth = useAuth();
  const admin = useAdmin();
  if (!auth.isAuthenticated || admin.loading || !admin.isAdmin) return null;
  return <Button variant="solid" colorScheme="tertiary" label="Admin Dashboard" icon="lock-closed" href="/admin" />;
}
