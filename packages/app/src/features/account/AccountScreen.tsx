import { Page } from '../../design/frame/Page';
import { useAssociatedQuorvaneUsers } from '../auth/useAssociatedQuorvaneUsers';
import { useAuth } from '../auth/useAuth';
import { useUserRoles } from '../auth/userRoles';
import { AdminDashboardLink } from '../dashboard/AdminDashboardLink';
import { MyClinicsTable } from '../dashboard/MyClinicsTable';
import { SignOutButton } from './SignOutButton';

function listLine(label: string, loading: boolean, values: string[] | undefined): string {
  if (loading) return `${label}: Loading...`;
  return `${label}: ${values && values.length > 0 ? values.join(', ') : 'None'}`;
}

/** The user's clinics, who they are signed in as, and the way out. */
export function AccountScreen() {
  const auth = useAuth();
  const users = useAssociatedQuorvaneUsers();
  const roles = useUserRoles();
  const user = auth.user;
  return (
    <Page backHref="/dashboard" accountHref="/account">
      <div className="flex w-full flex-col gap-4">
        <h2 className="text-center text-xl font-bold">My Clinics</h2>
        <MyClinicsTable />
        <div className="flex flex-col gap-1 rounded-lg border-2 border-dashed border-gray-400 p-4">
          <h3 className="text-lg font-bold">Account Details</h3>
          <p>{auth.isAuthenticated ? `Welcome, ${user?.nickname ?? ''}!` : 'Not authenticated'}</p>
          <p>Auth0 User ID: {user?.sub}</p>
          <p>{listLine('Quorvane User IDs', users.isLoading, users.data?.map((record) => record.uid))}</p>
          <p>Email: {user?.email}</p>
          <p>Email Verified: {user?.email_verified ? 'True' : 'False'}</p>
          <p>{listLine('User Roles', roles.isLoading, roles.data)}</p>
        </div>
        <div className="flex flex-row flex-wrap items-center justify-evenly gap-4 rounded-lg border-2 border-dashed border-gray-400 p-4">
          <SignOutButton />
          <AdminDashboardLink />
        </div>
      </div>
    </Page>
  );
}
