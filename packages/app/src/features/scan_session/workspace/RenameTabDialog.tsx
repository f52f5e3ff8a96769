import { z } from 'zod';
import { Button } from '../../../design/button/Button';
import { Dialog } from '../../../design/dialog/Dialog';
import { Form } from '../../../design/forms/Form';
import { FormControl } from '../../../design/forms/FormControl';
import { TextInput } from '../../../design/inputs/TextInput';
import { useToast } from '../../../contexts/toasts';
import { TAB_NAME_MAX_LENGTH } from './tabOperations';
import { useOpenRenameTabDialog, useRenameActiveTab } from './workspaceHooks';

const renameTabSchema = z.object({
  tabName: z.string({ required_error: 'Tab name is required' }).min(1, 'Tab name is required').max(TAB_NAME_MAX_LENGTH, 'Tab name is too long'),
});
type RenameTabValues = z.infer<typeof renameTabSchema>;

export function RenameTabDialog({ open }: { open: boolean }) {
  const setOpen = useOpenRenameTabDialog();
  const rename = useRenameActiveTab();
  const { createToast } = useToast();

  const submit = ({ tabName }: RenameTabValues) => {
    if (!tabName) {
      createToast({ message: 'Tab name is required.', variant: 'failure' });
      return;
    }
    try {
      rename(tabName);
    } catch (error) {
      console.error(error);
      createToast({ message: 'Failed to rename the active tab.', variant: 'failure' });
      return;
    }
    createToast({ message: 'Successfully renamed the active tab.', variant: 'success' });
    setOpen(false);
  };

  return (
    <Dialog
      title="Rename Tab"
      description="Rename the active tab to a new name."
      open={open}
      onOpenChange={(next) => {
        if (!next) setOpen(false);
      }}
      content={
        <Form<RenameTabValues>
          id="rename-tab-form"
          schema={renameTabSchema}
          defaultValues={{ tabName: '' }}
          onSubmit={submit}
          className="flex flex-col gap-4"
          render={({ form }) => (
            <>
              <FormControl<RenameTabValues>
                label="New Tab Name"
                id="tabName"
                control={form.control}
                description="Enter the new name for the tab."
                input={({ field, id }) => (
                  <TextInput id={id} name={field.name} defaultValue={field.value} onChangeText={field.onChange} onBlur={field.onBlur} />
                )}
              />
              <Button
                submit
                variant="solid"
                colorScheme="primary"
                icon="pencil"
                label="Rename Tab"
                width="100%"
                disabled={!form.watch('tabName') || form.formState.isSubmitting}
              />
            </>
          )}
        />
      }
    />
  );
}
