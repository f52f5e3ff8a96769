import { useImperativeHandle, useRef, useState, type Ref } from 'react';
import { HexColorInput, HexColorPicker } from 'react-colorful';
import { cn } from '../../utils/cn';
import { Dialog } from '../dialog/Dialog';
import { toEightDigitHex, toOpaqueSixDigitHex } from './color';

export interface ColorPickerInputRef {
  value: () => string;
  focus: () => void;
}

export interface ColorPickerInputProps {
  id: string;
  defaultColor?: string;
  onSelectColor?: (hex: string) => void;
  onBlur?: () => void;
  disabled?: boolean;
  hideLabel?: boolean;
  ref?: Ref<ColorPickerInputRef>;
}

/** The colour a picker shows until one is chosen. */
export const DEFAULT_PICKER_COLOR = '#ff0000';

const PRESET_COLOURS = ['#f36e23', '#151e3f', '#88c7f1', '#00bf00', '#bf0000', '#eab308', '#8b5cf6', '#000000', '#ffffff'];

export function ColorPickerInput({ id, defaultColor, onSelectColor, onBlur, disabled, hideLabel, ref }: ColorPickerInputProps) {
  const [color, setColor] = useState(() => (defaultColor === undefined ? DEFAULT_PICKER_COLOR : (toEightDigitHex(defaultColor) ?? DEFAULT_PICKER_COLOR)));
  const [draft, setDraftState] = useState(color);
  const latestDraft = useRef(draft);
  const setDraft = (next: string) => {
    latestDraft.current = next;
    setDraftState(next);
  };
  const [open, setOpen] = useState(false);
  useImperativeHandle(ref, () => ({ value: () => color, focus: () => {} }));

  // The picker reports every step of a drag; only a finished choice counts.
  const commit = (chosen: string) => {
    const hex = toOpaqueSixDigitHex(chosen);
    if (hex === null) return;
    setColor(hex);
    setDraft(hex);
    onSelectColor?.(hex);
  };
  // The picker follows a drag over the whole window, so the drag may end
  // outside it: listen for that end on the window.
  const startDrag = () => window.addEventListener('pointerup', () => commit(latestDraft.current), { once: true });
  const openChange = (next: boolean) => {
    setOpen(next);
    if (!next) onBlur?.();
  };
  const swatch = (
    <button
      type="button"
      id={id}
      aria-label="Select a color"
      aria-haspopup="dialog"
      disabled={disabled}
      onClick={() => openChange(true)}
      className={cn('h-[32px] w-[32px] rounded-full border border-black', disabled ? 'cursor-not-allowed' : 'cursor-pointer')}
      style={{ backgroundColor: color }}
    />
  );
  return (
    <div className="flex flex-row items-center gap-4">
      {!hideLabel && <span>Select a color</span>}
      {swatch}
      <Dialog
        title="Select a color"
        description="Choose a color using the inputs below."
        open={open}
        onOpenChange={openChange}
        content={
          <div className="flex w-full flex-col gap-2" data-testid="color-picker">
            <div className="h-[32px] w-full rounded-[6px] border border-black" data-testid="color-preview" style={{ backgroundColor: draft }} />
            <div
              // The picker's two sliders show focus only by a slight growth of their handle: give them a ring.
              className="w-full [&_.react-colorful]:w-full [&_[role=slider]:focus-visible]:outline [&_[role=slider]:focus-visible]:outline-2 [&_[role=slider]:focus-visible]:outline-offset-2 [&_[role=slider]:focus-visible]:outline-[rgba(59,130,246,0.8)]"
              onPointerDown={startDrag}
              onKeyUp={() => commit(latestDraft.current)}
            >
              <HexColorPicker color={draft.slice(0, 7)} onChange={setDraft} />
            </div>
            {/* A colour known by its code is typed: each complete code counts as a choice. */}
            <label className="flex flex-row items-center gap-2 text-[14px] text-[#374151]">
              <span>Hex color code</span>
              <HexColorInput
                prefixed
                color={draft.slice(0, 7)}
                onChange={(typed) => {
                  if (/^#[0-9a-f]{6}$/i.test(typed)) commit(typed);
                  else setDraft(typed);
                }}
                className="h-[32px] w-[110px] rounded-[6px] border border-[#D1D5DB] px-2 font-mono text-black"
              />
            </label>
            <div className="flex flex-row flex-wrap gap-2">
              {PRESET_COLOURS.map((preset) => (
                <button
                  key={preset}
                  type="button"
                  aria-label={preset}
                  className="h-[24px] w-[24px] cursor-pointer rounded-[4px] border border-black"
                  style={{ backgroundColor: preset }}
                  onClick={() => commit(preset)}
                />
              ))}
            </div>
          </div>
        }
      />
    </div>
  );
}
