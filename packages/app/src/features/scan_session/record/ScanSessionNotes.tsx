import { sessionNotesSchema, TEXT_LIMITS } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useRef } from 'react';
import { z } from 'zod';
import { Button } from '../../../design/button/Button';
import { Form } from '../../../design/forms/Form';
import { FormControl } from '../../../design/forms/FormControl';
import { TextInput } from '../../../design/inputs/TextInput';
import { useToast } from '../../../contexts/toasts';
import { useAppDispatch } from '../../../store/hooks';
import { holdUnsavedNotes } from '../../../utils/unsentWork';
import { asApiClientSession, useAuth } from '../../auth';
import { useExistingSessionNotes, useSessionID } from '../scanSessionAccessors';
import { scanSessionActions } from '../scanSessionManagerSlice';

export const SESSION_NOTES_MAX_LENGTH = TEXT_LIMITS.sessionNotes;

// The server's own rule for notes, so the form never sends notes it refuses.
const notesSchema = z.object({ notes: sessionNotesSchema.optional() });
type NotesValues = z.infer<typeof notesSchema>;

/** The session's notes; saved only when the button is pressed. */
export function ScanSessionNotes() {
  const session_id = useSessionID();
  const existing = useExistingSessionNotes();
  const auth = useAuth();
  const trpc = useTRPC();
  const dispatch = useAppDispatch();
  const { createToast } = useToast();
  const fail = (message: string) => createToast({ message, variant: 'failure' });
  // Notes are saved only on a press: typed ones that were not would be lost
  // by closing the window, which therefore asks first, as for scans.
  const typed = useRef<string | undefined>(undefined);
  const saved = useRef(existing);
  saved.current = existing;
  useEffect(() => {
    typed.current = undefined;
  }, [session_id]);
  useEffect(() => holdUnsavedNotes(() => typed.current !== undefined && typed.current !== (saved.current ?? '')), []);

  const save = async (values: NotesValues) => {
    if (!session_id) return fail('Scan session ID not found');
    if (!auth.isAuthenticated) return fail('Auth not ready');
    if (!trpc.initialized) return fail('tRPC client not ready');
    if (typeof values !== 'object' || values === null) return fail('Expected form values to be an object!');
    const { notes } = values;
    if (typeof notes !== 'string') return fail('Failed to extract notes from form!');
    try {
      trpc.setAuth(asApiClientSession(auth));
      await trpc.getClient().scan_sessions.set_notes.mutate({ session_id, notes });
    } catch (error) {
      console.error('Failed to save notes', error);
      return fail('Failed to save notes for patient');
    }
    dispatch(scanSessionActions.setScanNotes(notes));
    createToast({ message: 'Successfully updated notes for session!', variant: 'success' });
  };

  return (
    <Form<NotesValues>
      // A session loaded with other notes starts a new form from them.
      key={`${session_id ?? ''}`}
      id="scan-session-notes-form"
      schema={notesSchema}
      defaultValues={existing === undefined ? {} : { notes: existing }}
      onSubmit={save}
      className="flex w-full flex-col gap-4 p-4"
      render={({ form }) => {
        const busy = form.formState.isSubmitting;
        const disabled = busy || !session_id;
        return (
          <>
            <FormControl<NotesValues>
              label="Scan Session Notes"
              id="notes"
              control={form.control}
              required={false}
              containerClassName="max-w-none"
              input={({ field, id }) => (
                <TextInput
                  id={id}
                  name={field.name}
                  multiline
                  disabled={disabled}
                  defaultValue={field.value ?? ''}
                  onChangeText={(text: string) => {
                    typed.current = text;
                    field.onChange(text);
                  }}
                  onBlur={field.onBlur}
                  inputClassName="min-h-[120px] p-1"
                />
              )}
            />
            <Button submit variant="solid" colorScheme="create" icon="save" label="Save Notes" loading={busy} disabled={disabled} />
          </>
        );
      }}
    />
  );
}
