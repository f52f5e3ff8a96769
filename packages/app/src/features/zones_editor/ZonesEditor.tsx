import { zoneNameSchema, type IZoneEquation, type OwnershipDefinition, type ZoneDefinition, type ZonesGroupDefinition } from '@quorvane/common';
import { useState } from 'react';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { ColorPickerInput } from '../../design/inputs/ColorPickerInput';
import { TextInput } from '../../design/inputs/TextInput';
import { cn } from '../../utils/cn';
import { EquationActionDialog } from './EquationActionDialog';
import { ZoneEquationEditor } from './ZoneEquationEditor';
import { useZoneDefinitions, useZonesEditorContext, ZonesEditorContextProvider } from './ZonesEditorContext';
import { canSaveZonesGroup, GROUP_NAME_FIELD } from './zonesEditorState';

const HELP_TEXT =
  'Click "Add a zone" to add an additional zone to this zones group. Click on a variable to edit it, perform arithmetic operations, or delete it. Click the "Save" button in the top right to save this zones group to the database when finished.';

/** The name rule's message for a typed name, or null when it passes. */
function nameProblem(text: string): string | null {
  const result = zoneNameSchema.safeParse(text);
  if (result.success) return null;
  return text === '' ? 'A name is required' : result.error.issues[0].message;
}

// A typed name that breaks the rule stays in the field, marked, while the
// group keeps its last valid name: nothing typed is lost and nothing invalid is saved.
function NameProblem({ id, problem }: { id: string; problem: string | null }) {
  return problem === null ? null : (
    <span id={id} role="alert" className="text-[14px] text-[red]">
      {problem}
    </span>
  );
}

/** The problem a name field opens with: a stored name that breaks the rule is marked from the start. */
function openingProblem(marked: readonly string[] | undefined, field: string, text: string): string | null {
  return marked?.includes(field) === true ? nameProblem(text) : null;
}

export function ZonesGroupNameInput() {
  const editor = useZonesEditorContext();
  const [problem, setProblem] = useState<string | null>(() =>
    openingProblem(editor?.state.editor_state.names_in_error, GROUP_NAME_FIELD, editor?.state.zones_state.zones_group_name ?? ''),
  );
  const disabled = editor?.state.editor_state.disabled ?? true;
  return (
    <div className="flex w-full flex-col gap-1">
      <label htmlFor="zones-group-name-input" className="text-[14px] font-semibold text-[#374151]">
        Zones Group Name
      </label>
      <TextInput
        id="zones-group-name-input"
        placeholder="Zones Group Name"
        defaultValue={editor?.state.zones_state.zones_group_name ?? ''}
        disabled={disabled}
        containerClassName={cn('h-[40px]', problem !== null && 'outline outline-2 outline-[red]')}
        onChangeText={(text) => {
          setProblem(nameProblem(text));
          editor?.dispatch({ type: 'set_zones_group_name', zones_group_name: text });
        }}
      />
      <NameProblem id="zones-group-name-problem" problem={problem} />
    </div>
  );
}

export function ZoneDefinitionEditor({ zone, zone_index }: { zone: ZoneDefinition; zone_index: number }) {
  const editor = useZonesEditorContext();
  const { createToast } = useToast();
  const [problem, setProblem] = useState<string | null>(() =>
    openingProblem(editor?.state.editor_state.names_in_error, zone.zone_id, zone.zone_name),
  );
  const disabled = editor?.state.editor_state.disabled ?? true;
  return (
    <div className="flex flex-col gap-1 rounded-[6px] bg-white p-2 shadow-sm" data-testid="zone-row">
      <div className="flex flex-row flex-nowrap items-center gap-2">
        <ColorPickerInput
          id={`zone-${zone_index}-color`}
          hideLabel
          disabled={disabled}
          defaultColor={zone.color}
          onSelectColor={(zone_color) => editor?.dispatch({ type: 'set_zone_color', zone_color, zone_index })}
        />
        <TextInput
          id={`zone-${zone_index}-name`}
          aria-label={`Zone ${zone_index + 1} name`}
          defaultValue={zone.zone_name}
          disabled={disabled}
          containerClassName={cn('h-[40px] w-[6rem] shrink-0', problem !== null && 'outline outline-2 outline-[red]')}
          onChangeText={(zone_name) => {
            setProblem(nameProblem(zone_name));
            editor?.dispatch({ type: 'set_zone_name', zone_name, zone_index });
          }}
        />
        <span className="font-bold">=</span>
        <ZoneEquationEditor zone_index={zone_index} zone_equation={zone.zone_equation as IZoneEquation} />
        <Button
          variant="ghost"
          colorScheme="destructive"
          icon="close"
          aria-label={`Remove zone ${zone.zone_name}`}
          disabled={disabled}
          onPress={() => {
            if (!editor) createToast({ message: 'Failed to remove zone', variant: 'failure' });
            else editor.dispatch({ type: 'remove_zone', zone_index });
          }}
        />
      </div>
      <NameProblem id={`zone-${zone_index}-name-problem`} problem={problem} />
    </div>
  );
}

export function ZoneList() {
  const zones = useZoneDefinitions();
  return (
    <div className="flex min-h-[40vh] w-full flex-col gap-2 rounded-[6px] bg-[#E5E7EB] p-2" data-testid="zone-list">
      {zones.map((zone, index) => (
        // The zone id is kept for the zone's life, so a row keeps its typed name when another row goes.
        <ZoneDefinitionEditor key={zone.zone_id} zone={zone} zone_index={index} />
      ))}
    </div>
  );
}

export interface SaveCallbacks {
  onSave: (group: ZonesGroupDefinition) => Promise<unknown>;
  onSaveSuccess?: () => void;
  onSaveFailure?: (error: unknown) => void;
}

export function SaveZonesButton({ onSave, onSaveSuccess, onSaveFailure }: SaveCallbacks) {
  const editor = useZonesEditorContext();
  const { createToast } = useToast();
  const [saving, setSaving] = useState(false);
  const save = async () => {
    if (!editor) {
      createToast({ message: 'Zones Editor context is not ready yet...', variant: 'failure' });
      return;
    }
    if (!canSaveZonesGroup(editor.state)) return;
    setSaving(true);
    try {
      await onSave(editor.state.zones_state);
    } catch (error) {
      try {
        onSaveFailure?.(error);
      } catch (callbackError) {
        console.error('Error running onSaveFailure callback: ', callbackError);
      }
      return;
    } finally {
      setSaving(false);
    }
    try {
      onSaveSuccess?.();
    } catch (callbackError) {
      console.error('Error running onSaveSuccess callback: ', callbackError);
    }
  };
  // A name field showing an error holds text the group does not: saving then
  // would store a name other than the one on screen.
  const namesInError = editor !== null && !canSaveZonesGroup(editor.state);
  return (
    <div className="flex flex-row items-center gap-2">
      {namesInError && (
        <span id="zones-save-blocked" className="text-[14px] text-[#B91C1C]">
          Correct the names marked in red to save
        </span>
      )}
      <Button
        variant="solid"
        colorScheme="tertiary"
        icon="save"
        label="Save"
        loading={saving}
        disabled={saving || namesInError || (editor?.state.editor_state.disabled ?? true)}
        aria-describedby={namesInError ? 'zones-save-blocked' : undefined}
        onPress={save}
      />
    </div>
  );
}

function AddZoneButton() {
  const editor = useZonesEditorContext();
  const { createToast } = useToast();
  return (
    <Button
      variant="ghost"
      colorScheme="tertiary"
      icon="add"
      label="Add a zone"
      className="w-full"
      disabled={editor?.state.editor_state.disabled ?? true}
      onPress={() => {
        if (!editor) createToast({ message: 'Failed to add zone', variant: 'failure' });
        else editor.dispatch({ type: 'add_zone' });
      }}
    />
  );
}

export interface ZonesEditorProps extends SaveCallbacks {
  ownership: OwnershipDefinition;
  existing_zones_group_data?: ZonesGroupDefinition;
  disabled?: boolean;
  containerClassName?: string;
}

export function ZonesEditor({ ownership, existing_zones_group_data, disabled, containerClassName, ...callbacks }: ZonesEditorProps) {
  return (
    <ZonesEditorContextProvider ownership={ownership} existing_zones_group_data={existing_zones_group_data} disabled={disabled}>
      <div className={cn('flex w-full flex-col gap-4', containerClassName)}>
        <div className="flex flex-row flex-wrap items-center justify-between gap-2">
          <h2 className="flex-grow text-center text-xl font-bold">Zones Editor</h2>
          <SaveZonesButton {...callbacks} />
        </div>
        <p className="text-[#374151]">{HELP_TEXT}</p>
        <ZonesGroupNameInput />
        <ZoneList />
        <AddZoneButton />
        <EquationActionDialog />
      </div>
    </ZonesEditorContextProvider>
  );
}
