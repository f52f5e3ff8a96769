import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Alert } from '../../design';
import { failureMessage, reportError } from './reportError';

interface Props {
  /** The component's display name, for the message. */
  name: string;
  children?: ReactNode;
}

interface State {
  error: unknown;
  failed: boolean;
}

/**
 * Keeps one failing tile from taking the whole workspace down: the tile shows
 * what went wrong and the rest of the session stays usable.
 */
export class ScanSessionComponentErrorBoundary extends Component<Props, State> {
  override state: State = { error: undefined, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`${this.props.name} failed:`, error, info.componentStack);
    reportError(error);
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="flex h-full w-full items-center justify-center p-2">
        <Alert
          variant="error"
          title={`${this.props.name} could not be shown`}
          message={failureMessage(this.state.error) ?? 'Unknown error'}
        />
      </div>
    );
  }
}
