// The organ views as tiles of the session workspace: drawn from the catalog's
// component props (which they need none of), each behind its own error boundary.
import { ScanSessionComponentErrorBoundary, type QuorvaneScanSessionComponentProps } from '../scan_session';
import { Body3DView } from './Body3DView';
import { OrganValueChart } from './OrganValueChart';
import { OrganValuePieChart } from './OrganValuePieChart';

export function Body3DViewComponent(_props: QuorvaneScanSessionComponentProps) {
  return (
    <ScanSessionComponentErrorBoundary name="3D Body View">
      <Body3DView />
    </ScanSessionComponentErrorBoundary>
  );
}

export function OrganValueChartComponent(_props: QuorvaneScanSessionComponentProps) {
  return (
    <ScanSessionComponentErrorBoundary name="Organ Value Graph">
      <OrganValueChart />
    </ScanSessionComponentErrorBoundary>
  );
}

export function OrganValuePieChartComponent(_props: QuorvaneScanSessionComponentProps) {
  return (
    <ScanSessionComponentErrorBoundary name="Organ Value Pie Chart">
      <OrganValuePieChart />
    </ScanSessionComponentErrorBoundary>
  );
}
