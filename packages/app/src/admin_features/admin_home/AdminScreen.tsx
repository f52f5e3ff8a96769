import { Button } from '../../design/button/Button';
import { Page } from '../../design/frame/Page';
import { isNativeAppEnv } from '../../utils/appEnv';

interface AdminTool {
  label: string;
  icon: string;
  href: string;
  desktopOnly?: boolean;
}

const ADMIN_TOOLS: AdminTool[] = [
  { label: 'Manage Users', icon: 'people', href: '/admin/manage_users' },
  { label: 'Manage Clinics', icon: 'storefront', href: '/admin/manage_clinics' },
  { label: 'Create global assessment', icon: 'id-card', href: '/admin/manage_assessments' },
  { label: 'Create global zones group', icon: 'analytics', href: '/zones_editor?global=true' },
  // It reads the user's disk through the shell; the web build cannot.
  { label: 'Import Legacy Data Tool', icon: 'cloud-upload-outline', href: '/admin/import_legacy_data', desktopOnly: true },
  { label: 'Export Anonymized Dataset', icon: 'cloud-download', href: '/admin/export_anonymized_dataset' },
  { label: 'Legacy .xlsx Scan Converter', icon: 'file-tray-full', href: '/admin/legacy_xlsx_scan_converter' },
  { label: 'Run Inference from Scan File', icon: 'play-circle', href: '/admin/run_inference_from_scan_file' },
];

/** The administrators' home: one button per tool. */
export function AdminScreen() {
  const native = isNativeAppEnv();
  return (
    <Page backHref="/account" accountHref="/account" currentHref="/admin">
      <h1 className="text-center text-[24px] font-bold">Admin Page</h1>
      <div className="flex w-full flex-row flex-wrap items-center justify-center gap-4 p-2 md:p-4">
        {ADMIN_TOOLS.filter((tool) => native || !tool.desktopOnly).map((tool) => (
          <Button key={tool.href} variant="solid" colorScheme="primary" label={tool.label} icon={tool.icon} href={tool.href} />
        ))}
      </div>
    </Page>
  );
}
