import type { ZonesGroupDefinition } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useState } from 'react';
import { useSWRConfig } from 'swr';
import { useToast } from '../../contexts/toasts';
import { Spinner } from '../../design/feedback/Spinner';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery, useInAppNavigate } from '../../design/navigation';
import { getClinicZonesSWRCacheKey } from '../../hooks/useClinicZones';
import { useAdmin } from '../auth/userRoles';
import { asApiClientSession, useAuth } from '../auth/useAuth';
import { ZonesEditor } from './ZonesEditor';
import { addressOwnership, editedGroupOwnership, readZonesEditorAddress, zonesEditorBackHref } from './zonesEditorLinks';

type LoadedGroup = { state: 'none' } | { state: 'loading' } | { state: 'loaded'; group: ZonesGroupDefinition };

function useStoredGroup(zones_group_id: string | null, onFailure: () => void): LoadedGroup {
  const auth = useAuth();
  const trpc = useTRPC();
  const [loaded, setLoaded] = useState<{ id: string; group: ZonesGroupDefinition } | undefined>(undefined);
  useEffect(() => {
    if (zones_group_id === null || auth.isLoading) return;
    let current = true;
    (async () => {
      if (!trpc.initialized) throw new Error('tRPC client is not initialized');
      if (!auth.isAuthenticated) throw new Error("You're not logged in!");
      trpc.setAuth(asApiClientSession(auth));
      return trpc.getClient().zones.get.query(zones_group_id);
    })().then(
      (group) => current && setLoaded({ id: zones_group_id, group }),
      (error: unknown) => {
        console.error('Failed to load zones group', error);
        if (current) onFailure();
      },
    );
    return () => {
      current = false;
    };
    // Loaded once per group and sign-in; the failure handler is not a reason to load again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [zones_group_id, auth.isLoading, auth.isAuthenticated, trpc.initialized]);
  if (zones_group_id === null) return { state: 'none' };
  // A group loaded for an earlier address never stands in for the one now named.
  return loaded?.id === zones_group_id ? { state: 'loaded', group: loaded.group } : { state: 'loading' };
}

/** Creates a zones group, or edits a stored one, for a clinic or (administrators) for everyone. */
export function ZonesEditorScreen() {
  const address = readZonesEditorAddress(useCurrentQuery());
  const navigate = useInAppNavigate();
  const auth = useAuth();
  const trpc = useTRPC();
  const admin = useAdmin();
  const { mutate } = useSWRConfig();
  const { createToast } = useToast();
  const backHref = zonesEditorBackHref(address);
  const noOwner = addressOwnership(address) === undefined;

  useEffect(() => {
    if (noOwner) navigate('/account');
  });
  const stored = useStoredGroup(noOwner ? null : address.zones_group_id, () => navigate('/account'));
  const loadedGroup = stored.state === 'loaded' ? stored.group : undefined;
  const ownership = editedGroupOwnership(address, loadedGroup);
  const isAdmin = !admin.loading && admin.isAdmin;
  const disabled = ownership !== undefined && 'global' in ownership && !isAdmin;

  const onSave = async (group: ZonesGroupDefinition) => {
    if (!trpc.initialized) throw new Error('tRPC client is not initialized');
    if (!auth.isAuthenticated) throw new Error("You're not logged in!");
    trpc.setAuth(asApiClientSession(auth));
    try {
      await trpc.getClient().zones.save.mutate(group);
    } catch (error) {
      console.error(error);
      throw new Error('Failed to save zone to database');
    }
  };
  const onSaveSuccess = () => {
    createToast({ message: 'Successfully saved zones group to database!', variant: 'success' });
    if (address.clinic_id !== null) {
      void mutate(getClinicZonesSWRCacheKey(address.clinic_id));
      navigate(backHref);
    } else if (address.global) {
      void mutate((key) => typeof key === 'string' && key.startsWith('/api/zones'));
      navigate('/admin');
    } else {
      navigate('/account');
    }
  };
  const onSaveFailure = (error: unknown) => {
    console.error(error);
    createToast({ message: 'Failed to save zones group to database!', variant: 'failure' });
  };

  const ready = ownership !== undefined && stored.state !== 'loading';
  return (
    <Page backHref={backHref} accountHref="/account">
      {ready ? (
        <ZonesEditor
          // A new address is a new editor: its state is made once, from the group and owner it opens with.
          key={`${loadedGroup?.zones_group_id ?? 'new'}:${JSON.stringify(ownership)}`}
          ownership={ownership}
          existing_zones_group_data={loadedGroup}
          disabled={disabled}
          onSave={onSave}
          onSaveSuccess={onSaveSuccess}
          onSaveFailure={onSaveFailure}
        />
      ) : (
        <div className="flex min-h-[75vh] w-full items-center justify-center">
          <Spinner />
        </div>
      )}
    </Page>
  );
}
