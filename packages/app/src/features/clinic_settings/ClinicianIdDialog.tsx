import { useTRPC, type QuorvaneProcedureProxy } from '@quorvane/trpc-client';
import { useState } from 'react';
import { z } from 'zod';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import type { ButtonColorScheme } from '../../design/button/Button';
import { Dialog } from '../../design/dialog/Dialog';
import { Form } from '../../design/forms/Form';
import { FormControl } from '../../design/forms/FormControl';
import { TextInput } from '../../design/inputs/TextInput';
import { asApiClientSession, useAuth } from '../auth/useAuth';

const clinicianIdFormSchema = z.object({ clinician_id: z.string().uuid() }).strict();
type ClinicianIdForm = z.infer<typeof clinicianIdFormSchema>;

export type ApiClient = QuorvaneProcedureProxy;

export interface ClinicianIdDialogProps {
  triggerLabel: string;
  title: string;
  description: string;
  formId: string;
  fieldDescription: string;
  submitLabel: string;
  icon: string;
  colorScheme: ButtonColorScheme;
  /** Calls the server; a thrown failure keeps the dialog open. */
  send: (client: ApiClient, clinician_id: string) => Promise<unknown>;
  failureMessage: string;
  onSuccess: (clinician_id: string, close: () => void) => void;
}

/** A dialog asking for one clinician's user id, shared by adding a clinician and transferring ownership. */
export function ClinicianIdDialog(props: ClinicianIdDialogProps) {
  const { triggerLabel, title, description, formId, fieldDescription, submitLabel, icon, colorScheme, send, failureMessage, onSuccess } = props;
  const [open, setOpen] = useState(false);
  const [sending, setSending] = useState(false);
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const failure = (message: string) => createToast({ message, variant: 'failure' });

  const submit = async (values: ClinicianIdForm) => {
    if (!trpc.initialized) return failure('tRPC client is not ready yet!');
    if (!auth.isAuthenticated) return failure('Failed to load authentication state!');
    if (typeof values.clinician_id !== 'string') return failure('Failed to parse clinician ID from form');
    setSending(true);
    try {
      trpc.setAuth(asApiClientSession(auth));
      await send(trpc.getClient(), values.clinician_id);
    } catch (error) {
      console.error(error);
      failure(failureMessage);
      return;
    } finally {
      setSending(false);
    }
    onSuccess(values.clinician_id, () => setOpen(false));
  };

  return (
    <Dialog
      title={title}
      description={description}
      open={open}
      onOpenChange={setOpen}
      trigger={<Button variant="solid" colorScheme={colorScheme} icon={icon} label={triggerLabel} />}
      content={
        <Form<ClinicianIdForm>
          id={formId}
          schema={clinicianIdFormSchema}
          defaultValues={{ clinician_id: '' }}
          onSubmit={submit}
          className="flex flex-col gap-4"
          render={({ form }) => (
            <>
              <FormControl label="Clinician UUID" id="clinician_id" control={form.control} description={fieldDescription}
                input={({ field, id }) => (
                  <TextInput id={id} disabled={sending} defaultValue={typeof field.value === 'string' ? field.value : ''}
                    onChangeText={field.onChange} onBlur={field.onBlur} containerClassName="h-[40px]" />
                )} />
              <Button submit variant="solid" colorScheme={colorScheme} icon={icon} label={submitLabel} loading={sending} disabled={sending} className="w-full" />
            </>
          )}
        />
      }
    />
  );
}
