import { Dialog } from '../../design/dialog/Dialog';
import { Spinner } from '../../design/feedback/Spinner';
import { SelectZoneVariableTypeForm } from './SelectZoneVariableTypeForm';
import { useZonesEditorContext } from './ZonesEditorContext';

/** Open exactly while a variable's menu has asked for a new variable. */
export function EquationActionDialog() {
  const editor = useZonesEditorContext();
  const pending = editor?.state.editor_state.open_action_dialog;
  return (
    <Dialog
      title="Modify a zone equation"
      description="This dialog is used to edit an existing zone equation."
      open={pending !== undefined}
      onOpenChange={(open) => {
        if (!open) editor?.dispatch({ type: 'close_dialog' });
      }}
      content={
        pending === undefined ? (
          <Spinner />
        ) : (
          // A new key per opening: the form starts empty every time.
          <SelectZoneVariableTypeForm key={`${editor?.state.zones_state.updated_at}-${pending.variable_id}-${pending.dialog_action}`} dialog_action={pending} />
        )
      }
    />
  );
}
