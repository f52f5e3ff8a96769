import { useTRPC } from '@quorvane/trpc-client';
import { useRef, useState, type ReactNode } from 'react';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { Spinner } from '../../design/feedback/Spinner';
import { Page } from '../../design/frame/Page';
import { asApiClientSession, useAuth } from '../../features/auth/useAuth';
import { useNativeAppOnly } from '../../hooks/useNativeAppOnly';
import { chooseDirectories } from '../../native/fileSystem';
import { convert, type LegacyFileConversionResult } from './convertLegacyFiles';
import { loadAllFilePathsToUpload, type LoadAllFilePathsToUploadResult, type SelectImportDirectoriesRef } from './gatherLegacyFiles';
import { getLegacyUploadErrorTypeLabel, type LegacyUploadErrorRecord, type LegacyUploadErrorType } from './legacyUploadErrors';
import { nativeLegacyFiles } from './nativeLegacyFiles';
import {
  uploadLegacyData,
  uploadOutcomeToast,
  type LegacyUploadProgress,
  type UploadLegacyDataResult,
} from './uploadLegacyData';

function Section({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <section className="flex w-full flex-col gap-1">
      <h2 className="text-[18px] font-bold">{heading}</h2>
      {children}
    </section>
  );
}

function Lines({ lines }: { lines: string[] }) {
  return (
    <ul className="flex flex-col">
      {lines.map((line) => (
        <li key={line}>{line}</li>
      ))}
    </ul>
  );
}

function ascending(map: Map<number, number>): [number, number][] {
  return [...map.entries()].sort(([a], [b]) => a - b);
}

export function DisplayLegacyUploadErrors({ result }: { result: LegacyFileConversionResult }) {
  const byType = new Map<LegacyUploadErrorType, number>();
  for (const error of result.errors) byType.set(error.type, (byType.get(error.type) ?? 0) + 1);
  return (
    <>
      <Section heading="Errors by type">
        <Lines lines={[...byType].map(([type, count]) => `${getLegacyUploadErrorTypeLabel(type)}: ${count}`)} />
      </Section>
      <Section heading="Number of zeros in measurement matrix (scans with valid patients)">
        <Lines lines={ascending(result.numZeroValueSamples).map(([zeros, scans]) => `${zeros}: ${scans}`)} />
      </Section>
      <Section heading="Number of zeros at each sample # in burst">
        <Lines lines={ascending(result.numZeroValuesBySampleSequenceNumber).map(([index, count]) => `${index + 1}: ${count}`)} />
      </Section>
      <Section heading={`Patients with at least one accepted scan: ${result.uniquePatientsWithoutZeroValues.size}`}>{null}</Section>
    </>
  );
}

/**
 * One entry per failed record: what it is (the file it came from, or the
 * record), then why. An export of thousands of files can fail by the hundred,
 * so the list scrolls in a box of its own, reachable by keyboard.
 */
function FailureList({ label, failures }: { label: string; failures: { what: string; why: string }[] }) {
  return (
    <ul
      aria-label={label}
      tabIndex={0}
      className="flex max-h-[240px] w-full flex-col gap-2 overflow-y-auto rounded-[4px] border border-[#D1D5DB] p-2 focus:outline-none focus-visible:ring-2 focus-visible:ring-primary"
    >
      {failures.map(({ what, why }, index) => (
        <li key={index} className="flex flex-col">
          <span className="break-all font-mono text-[13px]">{what}</span>
          <span className="break-words">{why}</span>
        </li>
      ))}
    </ul>
  );
}

function conversionFailures(errors: LegacyUploadErrorRecord[]) {
  return errors.map((error) => ({
    what: error.path ?? error.id ?? 'Unknown file',
    why: `${getLegacyUploadErrorTypeLabel(error.type)}: ${error.details}`,
  }));
}

/** Upload errors name a record id; the conversion says which kind of record it is. */
function uploadFailures(errors: LegacyUploadErrorRecord[], conversion: LegacyFileConversionResult) {
  const kindOf = (id: string | undefined) => {
    if (id === undefined) return 'Record';
    if (conversion.scans.has(id)) return 'Scan';
    if (conversion.patients.has(id)) return 'Patient';
    if (conversion.clinicians.has(id)) return 'Practitioner';
    return 'Record';
  };
  return errors.map((error) => ({ what: `${kindOf(error.id)} ${error.id ?? ''}`.trim(), why: error.details }));
}

function UploadProgressLine({ progress }: { progress: LegacyUploadProgress }) {
  const text = `Records sent: ${progress.sent} of ${progress.total}`;
  return (
    <div className="flex w-full flex-col gap-1">
      <progress className="h-2 w-full max-w-[360px] accent-primary" value={progress.sent} max={Math.max(progress.total, 1)} aria-label={text} />
      <p>{text}</p>
    </div>
  );
}

function uploadResultLines(result: UploadLegacyDataResult): string[] {
  const kinds = [
    ['Clinicians', 'clinicians'],
    ['Clinics', 'clinics'],
    ['Patients', 'patients'],
    ['Scans', 'scans'],
  ] as const;
  return [
    ...kinds.map(([label, key]) => `${label} uploaded: ${result.successful[key]}`),
    ...kinds.map(([label, key]) => `${label} skipped (already exists): ${result.alreadyExists[key]}`),
    ...kinds.map(([label, key]) => `${label} failed: ${result.failed[key]}`),
  ];
}

export function ImportLegacyDataScreen() {
  const files = nativeLegacyFiles;
  useNativeAppOnly({ redirectPath: '/admin', featureName: 'Import Legacy Data' });
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const selection = useRef<SelectImportDirectoriesRef>({ selected: [] });
  const [selected, setSelected] = useState<string[]>([]);
  const [gathered, setGathered] = useState<LoadAllFilePathsToUploadResult | undefined>();
  const [conversion, setConversion] = useState<LegacyFileConversionResult | undefined>();
  const [converting, setConverting] = useState(false);
  const [upload, setUpload] = useState<UploadLegacyDataResult | undefined>();
  const [uploadProgress, setUploadProgress] = useState<LegacyUploadProgress | undefined>();

  const selectDirectories = async () => {
    try {
      const paths = await chooseDirectories();
      selection.current.selected = paths;
      setSelected(paths);
    } catch (failure) {
      console.error('Failed to open the directory dialog', failure);
      createToast({ message: 'Failed to open the directory dialog', variant: 'failure' });
    }
  };

  const gather = async () => {
    try {
      setGathered(await loadAllFilePathsToUpload(createToast, selection.current, files));
    } catch {
      // The gathering has shown its own toasts; the earlier gathered files stay.
    }
  };

  const runConversion = async () => {
    if (!gathered) return;
    setConverting(true);
    try {
      const result = await convert(gathered, files);
      console.log('Legacy conversion errors: ', result.errors);
      setConversion(result);
    } catch (failure) {
      console.error('Failed to convert legacy data', failure);
      createToast({ message: `Failed to convert legacy data: ${failure instanceof Error ? failure.message : String(failure)}`, variant: 'failure' });
    } finally {
      setConverting(false);
    }
  };

  const runUpload = async () => {
    if (!conversion) return;
    setUpload(undefined);
    if (!trpc.initialized || !auth.isAuthenticated) return;
    setUploadProgress({ sent: 0, total: 0 });
    try {
      trpc.setAuth(asApiClientSession(auth));
      const result = await uploadLegacyData(conversion, trpc.getClient(), setUploadProgress);
      console.log('Legacy upload result: ', result, result.errors);
      createToast(uploadOutcomeToast(result));
      setUpload(result);
    } catch (failure) {
      const message = failure instanceof Error && failure.message ? failure.message : 'Unknown error';
      createToast({ message: `Upload error: ${message}`, variant: 'failure' });
    } finally {
      setUploadProgress(undefined);
    }
  };

  return (
    <Page backHref="/admin" accountHref="/account" currentHref="/admin/import_legacy_data">
      <div className="flex w-full max-w-[720px] flex-col items-start gap-6 self-center">
        <h1 className="text-[24px] font-bold">Import Legacy Data</h1>

        <div className="flex flex-col items-start gap-2">
          <Button variant="solid" colorScheme="primary" icon="folder-open" label="Select Directories" onPress={selectDirectories} />
          {selected.length === 0 ? <p>No directories selected</p> : <Lines lines={selected} />}
        </div>

        <Button variant="solid" colorScheme="primary" icon="contract" label="Gather data files for upload" onPress={gather} />

        {gathered && (
          <div className="flex w-full flex-col items-start gap-4">
            <Section heading="Pre Format Conversion Stats">
              <Lines
                lines={[
                  `# of practitioners: ${gathered.practitioners.size}`,
                  `# of patients: ${gathered.patients.size}`,
                  `# of scans: ${gathered.scans.size}`,
                ]}
              />
            </Section>
            <Button variant="solid" colorScheme="primary" icon="bandage" label="Convert Legacy to Modern Format" loading={converting} disabled={converting} onPress={runConversion} />
            {converting ? (
              <Spinner />
            ) : conversion ? (
              <>
                <Section heading="Legacy to Modern Conversion Results">
                  <Lines
                    lines={[
                      `Clinicians extracted: ${conversion.clinicians.size}`,
                      `Clinics extracted: ${conversion.clinics.size}`,
                      `Patients extracted: ${conversion.patients.size}`,
                      `Scans extracted: ${conversion.scans.size}`,
                    ]}
                  />
                </Section>
                <DisplayLegacyUploadErrors result={conversion} />
                {conversion.errors.length > 0 && (
                  <Section heading="Files that failed">
                    <FailureList label="Files that failed" failures={conversionFailures(conversion.errors)} />
                  </Section>
                )}
              </>
            ) : (
              <p className="text-[#6B7280]">No conversion results available</p>
            )}
          </div>
        )}

        {conversion && (
          <div className="flex w-full flex-col items-start gap-4">
            <Section heading="Pre-Upload Stats">
              <Lines
                lines={[
                  `# of clinicians: ${conversion.clinicians.size}`,
                  `# of clinics: ${conversion.clinics.size}`,
                  `# of patients: ${conversion.patients.size}`,
                  `# of scans: ${conversion.scans.size}`,
                ]}
              />
            </Section>
            <Button
              variant="solid"
              colorScheme="primary"
              icon="cloud-upload-outline"
              label="Upload Data"
              loading={uploadProgress !== undefined}
              disabled={uploadProgress !== undefined}
              onPress={runUpload}
            />
            {uploadProgress && <UploadProgressLine progress={uploadProgress} />}
            {upload && (
              <Section heading="Upload Results">
                <Lines lines={uploadResultLines(upload)} />
              </Section>
            )}
            {upload && upload.errors.length > 0 && (
              <Section heading="Records that failed to upload">
                <FailureList label="Records that failed to upload" failures={uploadFailures(upload.errors, conversion)} />
              </Section>
            )}
          </div>
        )}
      </div>
    </Page>
  );
}
