import { zonesGroupDefinitionSchema, type ZonesGroupDefinition } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useState } from 'react';
import { useSWRConfig } from 'swr';
import { useToast } from '../../contexts/toasts';
import { Alert } from '../../design/feedback/Alert';
import { Spinner } from '../../design/feedback/Spinner';
import { unshownReason } from '../../utils/storedRecords';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery, useInAppNavigate } from '../../design/navigation';
import { getClinicZonesSWRCacheKey } from '../../hooks/useClinicZones';
import { useAdmin } from '../auth/userRoles';
import { asApiClientSession, useAuth } from '../auth/useAuth';
import { ZonesEditor } from './ZonesEditor';
import { storedNamesInError } from './zonesEditorState';
import { addressOwnership, editedGroupOwnership, readZonesEditorAddress, zonesEditorBackHref } from './zonesEditorLinks';

type LoadedGroup = { state: 'none' } | { state: 'loading' } | { state: 'loaded'; group: ZonesGroupDefinition };

export const ZONES_GROUP_NOT_OPENED = `This zones group could not be opened. ${unshownReason(1, 'zones group')}`;

/**
 * A stored group as the editor can open it. One stored before today's name
 * rule, and faulty only in its names, opens with those names marked for
 * mending; any other fault keeps it closed.
 */
export function openableGroup(answer: unknown): ZonesGroupDefinition | undefined {
  if (zonesGroupDefinitionSchema.safeParse(answer).success) return answer as ZonesGroupDefinition;
  if (typeof answer !== 'object' || answer === null) return undefined;
  const group = answer as ZonesGroupDefinition;
  if (typeof group.zones_group_name !== 'string' || !Array.isArray(group.zone_definitions)) return undefined;
  if (!group.zone_definitions.every((zone: unknown) => typeof zone === 'object' && zone !== null && typeof (zone as { zone_name?: unknown }).zone_name === 'string')) return undefined;
  const marked = new Set(storedNamesInError(group));
  const renamed = {
    ...group,
    zones_group_name: marked.has('zones_group_name') ? 'Zones' : group.zones_group_name,
    zone_definitions: group.zone_definitions.map((zone) => (marked.has(zone.zone_id) ? { ...zone, zone_name: 'Zone' } : zone)),
  };
  return zonesGroupDefinitionSchema.safeParse(renamed).success ? group : undefined;
}

function useStoredGroup(zones_group_id: string | null, onFailure: (reason?: string) => void): LoadedGroup {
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
      (answer) => {
        if (!current) return;
        const group = openableGroup(answer);
        if (group === undefined) onFailure(ZONES_GROUP_NOT_OPENED);
        else setLoaded({ id: zones_group_id, group });
      },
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
  const stored = useStoredGroup(noOwner ? null : address.zones_group_id, (reason) => {
    if (reason !== undefined) createToast({ message: reason, variant: 'failure' });
    navigate('/account');
  });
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
      {ready && loadedGroup !== undefined && storedNamesInError(loadedGroup).length > 0 && (
        <Alert
          variant="warning"
          title="This zones group does not meet the rules"
          message={`${unshownReason(1, 'zones group')} Correct the names marked in red to save.`}
          containerClassName="mb-4"
        />
      )}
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
