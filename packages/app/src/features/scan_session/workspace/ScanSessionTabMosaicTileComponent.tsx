import { Component, useLayoutEffect, useRef, type ErrorInfo, type ReactNode } from 'react';
import { Alert } from '../../../design/feedback/Alert';
import { QuorvaneScanSessionComponentsCatalog, type ComponentCatalogEntry } from './componentCatalog';
import { SessionTabControlsDropdownMenu } from './SessionTabControlsDropdownMenu';
import type { TileDefinition } from './tabOperations';

export interface ScanSessionTabMosaicTileComponentProps {
  tile_id: string;
  tab_id: string;
  tiles: TileDefinition[];
  clinic_id: string;
}

const TILE_FRAME_CLASS_NAME = 'relative flex h-full w-full flex-col overflow-hidden rounded-[6px] border border-slate-300 bg-white shadow-md';

/** A tile that cannot be drawn keeps its frame and menu, so it can be removed or given another component. */
function TileProblem({ tile_id, name, message }: { tile_id: string; name: string; message: string }) {
  return (
    <div id={`tile-layout-${tile_id}`} className={TILE_FRAME_CLASS_NAME}>
      <ScanSessionTabTileComponentToolbar tile_component_id="" tile_id={tile_id} component_name={name} />
      <div className="absolute inset-x-0 bottom-0 top-[40px] overflow-auto p-2">
        <Alert variant="error" title="This tile cannot be shown" message={message} />
      </div>
    </div>
  );
}

/** A failure while drawing one tile's component stays inside that tile. */
class TileErrorBoundary extends Component<{ tile_id: string; children: ReactNode }, { error: Error | null }> {
  override state: { error: Error | null } = { error: null };
  static getDerivedStateFromError(error: Error) {
    return { error };
  }
  override componentDidCatch(error: Error, info: ErrorInfo) {
    console.error(`Tile ${this.props.tile_id} failed to draw`, error, info.componentStack);
  }
  override render() {
    if (this.state.error) return <Alert variant="error" title="This component failed" message={this.state.error.message} containerClassName="m-2" />;
    return this.props.children;
  }
}

export function ScanSessionTabTileComponentToolbar({ tile_id, component_name }: { tile_component_id: string; tile_id: string; component_name: string }) {
  return (
    <div id={`tile-toolbar-${tile_id}`} className="absolute inset-x-0 top-0 flex h-[40px] flex-row items-center justify-between gap-2 bg-slate-200 pl-3 pr-1">
      <span className="truncate text-[14px] font-semibold text-slate-800">{component_name}</span>
      <SessionTabControlsDropdownMenu tile_id={tile_id} />
    </div>
  );
}

const UNKNOWN_TILE_NAME = 'Unavailable component';

function resolveTile(
  tile_id: string,
  tiles: TileDefinition[],
): { tile: TileDefinition; entry: ComponentCatalogEntry } | { problem: string; name: string } {
  const tile = tiles.find((candidate) => candidate.tile_id === tile_id);
  if (!tile) return { problem: `No tile found with id "${tile_id}"`, name: UNKNOWN_TILE_NAME };
  if (!QuorvaneScanSessionComponentsCatalog.isValidComponentId(tile.component_id)) {
    return { problem: `Tile "${tile_id}" has invalid component ID: "${String(tile.component_id)}"`, name: UNKNOWN_TILE_NAME };
  }
  let entry: ComponentCatalogEntry;
  try {
    entry = QuorvaneScanSessionComponentsCatalog.loadCatalog().get(tile.component_id);
  } catch (error) {
    return { problem: error instanceof Error ? error.message : String(error), name: UNKNOWN_TILE_NAME };
  }
  if (typeof tile.component_options !== 'object' || tile.component_options === null || Array.isArray(tile.component_options)) {
    return { problem: 'Expected component options to be an object', name: entry.name };
  }
  return { tile, entry };
}

/** One tile: a frame with the component's name and menu above its component. */
export function ScanSessionTabMosaicTileComponent({ tile_id, tab_id, tiles, clinic_id }: ScanSessionTabMosaicTileComponentProps) {
  const resolved = resolveTile(tile_id, tiles);
  if ('problem' in resolved) return <TileProblem tile_id={tile_id} name={resolved.name} message={resolved.problem} />;
  const { tile, entry } = resolved;
  const TileComponent = entry.component;
  const chooser = tile.component_id === 'SELECT_COMPONENT';
  return (
    <TileFrame tile_id={tile_id} chooser={chooser} name={entry.name} toolbar={!chooser && (
      <ScanSessionTabTileComponentToolbar tile_component_id={tile.component_id} tile_id={tile_id} component_name={entry.name} />
    )}>
      <TileErrorBoundary key={tile.component_id} tile_id={tile_id}>
        <TileComponent tile_id={tile_id} tab_id={tab_id} clinic_id={clinic_id} component_options={tile.component_options} />
      </TileErrorBoundary>
    </TileFrame>
  );
}

/**
 * The frame and its scrolling body. A hidden tab's tiles are not laid out,
 * which loses their scrolling; the body puts it back when its tab is shown.
 */
function TileFrame({ tile_id, chooser, name, toolbar, children }: { tile_id: string; chooser: boolean; name: string; toolbar: ReactNode; children: ReactNode }) {
  const body = useRef<HTMLDivElement>(null);
  const scrolled = useRef({ top: 0, left: 0 });
  useLayoutEffect(() => {
    const element = body.current;
    const { top, left } = scrolled.current;
    // A body shown again starts at the top left: with nothing to restore,
    // reading its place would only lay out the whole page inside this task.
    if (!element || (top === 0 && left === 0)) return;
    if (element.scrollTop !== top) element.scrollTop = top;
    if (element.scrollLeft !== left) element.scrollLeft = left;
  }, []);
  return (
    <div id={`tile-layout-${tile_id}`} className={TILE_FRAME_CLASS_NAME}>
      {toolbar}
      {/* The tile scrolls what does not fit: the keyboard reaches it to scroll it. */}
      <div
        ref={body}
        id={`tile-layout-${tile_id}-component-renderer`}
        onScroll={(event) => {
          scrolled.current = { top: event.currentTarget.scrollTop, left: event.currentTarget.scrollLeft };
        }}
        tabIndex={0}
        role="region"
        aria-label={chooser ? 'Choose a component' : name}
        className="absolute inset-x-0 bottom-0 flex flex-col overflow-auto outline-none focus-visible:outline focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-[rgba(59,130,246,0.5)]"
        style={{ top: chooser ? 0 : 40 }}
      >
        {children}
      </div>
    </div>
  );
}
