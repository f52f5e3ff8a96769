import type { DataMatrix } from '@quorvane/common';
import { convertLegacyXlsxScanFormatToModernXlsxFormatFromBuffer } from '@quorvane/legacy-app-xlsx-converter';
import { useRef, useState, type ChangeEvent } from 'react';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { Alert } from '../../design/feedback/Alert';
import { Page } from '../../design/frame/Page';
import { download } from '../../utils/download';
import { convertedFileName } from './convertedFileName';

export function LegacyXlsxScanConverter() {
  const { createToast } = useToast();
  const [file, setFile] = useState<File | undefined>();
  const [conversion, setConversion] = useState<DataMatrix | undefined>();
  const [failure, setFailure] = useState<string | undefined>();
  // The file whose conversion may still be applied; a later choice makes an earlier one stale.
  const current = useRef<File | undefined>(undefined);

  const choose = async (event: ChangeEvent<HTMLInputElement>) => {
    const chosen = event.target.files?.[0];
    current.current = chosen;
    setFile(chosen);
    setConversion(undefined);
    setFailure(undefined);
    if (!chosen) return;
    try {
      const bytes = await chosen.arrayBuffer();
      const matrix = convertLegacyXlsxScanFormatToModernXlsxFormatFromBuffer(bytes);
      if (current.current === chosen) setConversion(matrix);
    } catch (error) {
      console.error('Failed to convert the chosen workbook', error);
      if (current.current === chosen) setFailure(error instanceof Error ? error.message : String(error));
    }
  };

  const outputName = convertedFileName(file?.name);
  const save = async () => {
    if (!conversion) return;
    try {
      await download(new Blob([JSON.stringify(conversion.toJSON())], { type: 'application/json' }), outputName);
      createToast({ message: 'Successfully downloaded converted JSON file!', variant: 'success' });
    } catch (error) {
      console.error(error);
      createToast({ message: 'Failed to download converted JSON file!', variant: 'failure' });
    }
  };

  return (
    <Page backHref="/admin" accountHref="/account" currentHref="/admin/legacy_xlsx_scan_converter">
      <div className="flex w-full max-w-[720px] flex-col gap-4 self-center">
        <h1 className="text-[24px] font-bold">Legacy .xlsx Scan Converter</h1>
        <p>
          ⚠️ Warning: This turns a 7x7 matrix (exported from the legacy Quorvane software) into a 7x7x5 matrix-- i.e. a lot of
          the values generated are guessed. Also, the measurement config is guessed as well (e.g. shunt resistor value, time
          between samples, etc.)
        </p>
        <label htmlFor="legacy-xlsx-file" className="font-bold">
          Select a file to convert:
        </label>
        <input id="legacy-xlsx-file" type="file" accept=".xlsx" onChange={(event) => void choose(event)} className="rounded-[6px] border border-black p-2" />
        {failure !== undefined && (
          <Alert variant="error" title={`Failed to convert ${file?.name ?? 'the chosen file'}`} message={failure} containerClassName="w-full" />
        )}
        {conversion !== undefined && (
          <div className="flex flex-col items-start gap-2">
            <p className="font-bold">Download Converted Data Matrix:</p>
            <Button variant="solid" colorScheme="primary" icon="download" label={`Download ${outputName}`} onPress={save} />
          </div>
        )}
      </div>
    </Page>
  );
}
