import { useTRPC } from '@quorvane/trpc-client';
import { useMemo, useState } from 'react';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { SessionStatistic } from '../../design/display/SessionStatistic';
import { Page } from '../../design/frame/Page';
import { asApiClientSession, useAuth } from '../../features/auth/useAuth';
import { isNativeAppEnv } from '../../utils/appEnv';
import { download } from '../../utils/download';
import {
  ANONYMIZED_DATASET_FILE_NAME,
  buildDatasetJson,
  DATASET_SCOPES,
  gatherAllData,
  type GatherEntireQuorvaneDatasetResult,
} from './gatherAllData';

const NOTHING_GATHERED = -1;

function emptyDataset(): GatherEntireQuorvaneDatasetResult {
  return { allScans: new Map(), allPatients: new Map(), allBiometrics: [], allSessions: new Map(), allAssessments: new Map(), allTags: new Map() };
}

function describe(failure: unknown): string {
  return `Error: ${failure instanceof Error ? failure.message : String(failure)}`;
}

export function QuorvaneEntireDatasetDetails({ dataset, gatheredAt }: { dataset: GatherEntireQuorvaneDatasetResult; gatheredAt: number }) {
  const statistics = useMemo(
    () => [
      ['Last download time', gatheredAt > 0 ? new Date(gatheredAt).toLocaleTimeString() : 'N/A'],
      ['# of scans', String(dataset.allScans.size)],
      ['# of patients', String(dataset.allPatients.size)],
      ['# of biometrics', String(dataset.allBiometrics.length)],
      ['# of assessment types', String(dataset.allAssessments.size)],
      ['# of tag types', String(dataset.allTags.size)],
      ['# of scan sessions', String(dataset.allSessions.size)],
    ],
    // Recomputed when a gathering ends, successful or not.
    [dataset, gatheredAt],
  );
  return (
    <div className="flex w-full flex-row flex-wrap justify-center gap-4">
      {statistics.map(([title, content]) => (
        // One width for every box, so the wrapped rows line up whatever each title's length.
        <div key={title} className="flex w-[224px]">
          <SessionStatistic title={title} content={content} />
        </div>
      ))}
    </div>
  );
}

export function ExportAnonymizedDatasetScreen() {
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const [dataset, setDataset] = useState(emptyDataset);
  const [gatheredAt, setGatheredAt] = useState(NOTHING_GATHERED);
  const [gathering, setGathering] = useState(false);
  const [saving, setSaving] = useState(false);

  const gather = async () => {
    setGathering(true);
    try {
      let token: string;
      try {
        if (!trpc.initialized) throw new Error('tRPC is not initialized');
        if (!auth.isAuthenticated) throw new Error('Auth client not authenticated');
        trpc.setAuth(asApiClientSession(auth));
        token = await trpc.acquireAccessToken(DATASET_SCOPES);
      } catch (failure) {
        createToast({ message: `Failed to acquire access token: ${describe(failure)}`, variant: 'failure' });
        setGatheredAt(NOTHING_GATHERED);
        return;
      }
      try {
        const gathered = await gatherAllData(trpc, createToast, token);
        createToast({ message: 'Dataset has been gathered from the server', variant: 'success' });
        setDataset(gathered);
        setGatheredAt(Date.now());
      } catch (failure) {
        createToast({ message: `Failed to gather data: ${failure instanceof Error ? failure.message : String(failure)}`, variant: 'failure' });
        setGatheredAt(NOTHING_GATHERED);
      }
    } finally {
      setGathering(false);
    }
  };

  const save = async () => {
    setSaving(true);
    try {
      let text: string;
      try {
        text = buildDatasetJson(dataset);
      } catch (failure) {
        console.error(failure);
        createToast({ message: 'Failed to prepare downloadable dataset JSON file!', variant: 'failure' });
        return;
      }
      const blob = new Blob([text], { type: 'application/json' });
      createToast({ message: `Generated dataset JSON file of file size ${blob.size} bytes; attempting download...`, variant: 'primary' });
      try {
        await download(blob, ANONYMIZED_DATASET_FILE_NAME);
        const where = isNativeAppEnv() ? ' (to your downloads folder)' : '';
        createToast({ message: `Successfully downloaded "${ANONYMIZED_DATASET_FILE_NAME}"${where}`, variant: 'success' });
      } catch (failure) {
        console.error(failure);
        createToast({ message: 'Failed to download dataset JSON file!', variant: 'failure' });
      }
    } finally {
      setSaving(false);
    }
  };

  return (
    <Page backHref="/admin" accountHref="/account" currentHref="/admin/export_anonymized_dataset">
      <div className="flex w-full flex-col items-center gap-4">
        <h1 className="text-center text-[24px] font-bold">Export Entire Quorvane Dataset (Admin Tool)</h1>
        <Button variant="solid" colorScheme="primary" icon="contract" label="Gather dataset from server" loading={gathering} disabled={gathering} onPress={gather} />
        <QuorvaneEntireDatasetDetails dataset={dataset} gatheredAt={gatheredAt} />
        <Button
          variant="solid"
          colorScheme="primary"
          icon="cloud-download"
          label="Download anonymized data as JSON"
          loading={saving}
          disabled={!(gatheredAt > 0) || gathering || saving}
          onPress={save}
        />
      </div>
    </Page>
  );
}
