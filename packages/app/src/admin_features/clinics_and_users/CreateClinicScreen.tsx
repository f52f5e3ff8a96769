import { useTRPC } from '@quorvane/trpc-client';
import { useState } from 'react';
import { useSWRConfig } from 'swr';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { Page } from '../../design/frame/Page';
import { TextInput } from '../../design/inputs/TextInput';
import { useInAppNavigate } from '../../design/navigation';
import { useAuth } from '../../features/auth/useAuth';
import { getClinicPatientsBrowserUrl } from '../../hooks/clinicUrls';
import { useMyClinicsCacheKey } from '../../hooks/myClinics';
import { apiFailureMessage } from '../../utils/apiFailureMessage';
import { AllClinicsListLocalCacheKey } from './adminCacheKeys';

function errorText(failure: unknown): string {
  return `Error: ${apiFailureMessage(failure)}`;
}

/** The administrator creating a clinic becomes its owner. */
export function CreateClinicForm() {
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const { mutate } = useSWRConfig();
  const navigate = useInAppNavigate();
  const [name, setName] = useState('');
  const [submitting, setSubmitting] = useState(false);

  const create = async () => {
    if (!auth.isAuthenticated) return createToast({ message: 'Please log in to create a clinic!', variant: 'failure' });
    if (name === '') return createToast({ message: 'Please enter a name for the clinic!', variant: 'failure' });
    if (!trpc.initialized) return createToast({ message: 'TRPC is not initialized!', variant: 'failure' });
    setSubmitting(true);
    try {
      let owner_id: string;
      try {
        const users = await trpc.getClient().users.get_associated_quorvane_users.query();
        if (!users) throw new Error('Failed to get associated users');
        if (users.length === 0) throw new Error('No associated users found');
        if (users.length > 1) throw new Error('Multiple associated users found');
        owner_id = users[0].uid;
      } catch (failure) {
        return createToast({ message: `Failed to get users associated with your account: ${errorText(failure)}`, variant: 'failure' });
      }
      let clinic_id: string;
      try {
        const answer = await trpc.getClient().clinics.create.mutate({ name, owner_id });
        if (answer.success !== true || answer.clinic_id === undefined) throw new Error(`Failed to create clinic: ${answer.code}`);
        clinic_id = answer.clinic_id;
      } catch (failure) {
        return createToast({ message: `Failed to create clinic: ${errorText(failure)}`, variant: 'failure' });
      }
      await Promise.all([mutate(AllClinicsListLocalCacheKey), mutate(useMyClinicsCacheKey)]).catch(() => undefined);
      createToast({ message: `Clinic created with ID ${clinic_id}`, variant: 'success' });
      navigate(getClinicPatientsBrowserUrl(clinic_id));
    } finally {
      setSubmitting(false);
    }
  };

  return (
    <div className="flex w-full max-w-[576px] flex-col gap-4 self-center">
      <label htmlFor="create-clinic-name" className="font-bold">
        Create a clinic:
      </label>
      <TextInput id="create-clinic-name" placeholder="Clinic Name" disabled={submitting} onChangeText={setName} />
      <Button variant="solid" colorScheme="create" icon="add-circle" label="Create New Clinic" loading={submitting} disabled={submitting} onPress={create} />
    </div>
  );
}

export function CreateClinicScreen() {
  return (
    <Page backHref="/admin/manage_clinics" accountHref="/account" currentHref="/admin/create_clinic">
      <CreateClinicForm />
    </Page>
  );
}
