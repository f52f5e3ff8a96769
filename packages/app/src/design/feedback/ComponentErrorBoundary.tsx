import { captureException } from '@sentry/react';
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Alert } from './Alert';

export interface ComponentErrorBoundaryProps {
  /** Names the view in its failure text, e.g. "Zones Equation Graph". */
  name: string;
  /** A change of any of these (new scans, new options) tries the view again. */
  resetKeys?: readonly unknown[];
  children: ReactNode;
}

interface State {
  error: Error | null;
  keys: readonly unknown[] | undefined;
}

const changed = (a: readonly unknown[] | undefined, b: readonly unknown[] | undefined) =>
  (a?.length ?? 0) !== (b?.length ?? 0) || (a ?? []).some((value, i) => !Object.is(value, b?.[i]));

/**
 * Keeps a failing view inside its own box: the page around it, and every
 * other view, go on working.
 */
export class ComponentErrorBoundary extends Component<ComponentErrorBoundaryProps, State> {
  override state: State = { error: null, keys: this.props.resetKeys };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  static getDerivedStateFromProps(props: ComponentErrorBoundaryProps, state: State): Partial<State> | null {
    if (changed(props.resetKeys, state.keys)) return { error: null, keys: props.resetKeys };
    return null;
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error(`${this.props.name} failed:`, error, info.componentStack);
    captureException(error);
  }

  override render(): ReactNode {
    if (this.state.error) {
      return (
        <div className="flex w-full flex-grow flex-col p-2" data-component-failure={this.props.name}>
          <Alert variant="error" title={`${this.props.name} could not be shown`} message={this.state.error.message} />
        </div>
      );
    }
    return this.props.children;
  }
}
