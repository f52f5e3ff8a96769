// The organ views as tiles of the session workspace: drawn from the catalog's
// component props (which they need none of), each behind its own error boundary.
// A new upload or selection tries a failed view again.
import type { ReactNode } from 'react';
import { ComponentErrorBoundary } from '../../design/feedback/ComponentErrorBoundary';
import { useNumUploadedScans, usePatientSex, useSelectedScan } from '../scan_session';
import type { QuorvaneScanSessionComponentProps } from '../scan_session/analysis/componentProps';
import { Body3DView } from './Body3DView';
import { OrganValueChart } from './OrganValueChart';
import { OrganValuePieChart } from './OrganValuePieChart';

function OrganViewBoundary({ name, children }: { name: string; children: ReactNode }) {
  const resetKeys = [useNumUploadedScans(), useSelectedScan(), usePatientSex()];
  return (
    <ComponentErrorBoundary name={name} resetKeys={resetKeys}>
      {children}
    </ComponentErrorBoundary>
  );
}

export function Body3DViewComponent(_props: QuorvaneScanSessionComponentProps) {
  return (
    <OrganViewBoundary name="3D Body View">
      <Body3DView />
    </OrganViewBoundary>
  );
}

export function OrganValueChartComponent(_props: QuorvaneScanSessionComponentProps) {
  return (
    <OrganViewBoundary name="Organ Value Graph">
      <OrganValueChart />
    </OrganViewBoundary>
  );
}

export function OrganValuePieChartComponent(_props: QuorvaneScanSessionComponentProps) {
  return (
    <OrganViewBoundary name="Organ Value Pie Chart">
      <OrganValuePieChart />
    </OrganViewBoundary>
  );
}
