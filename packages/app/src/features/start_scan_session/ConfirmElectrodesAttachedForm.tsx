import type { Ref } from 'react';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { openExternalURL } from '../../design/external';
import { Form, type FormRef } from '../../design/forms/Form';
import { FormControl } from '../../design/forms/FormControl';
import { QUORVANE_INFORMATION_CENTER_URL } from '../../design/frame/maker-links';
import { Switch } from '../../design/inputs/Switch';
import { Slideshow } from '../slideshow/Slideshow';
import { howToApplyElectrodesSlides } from '../slideshow/howToApplyElectrodesSlides';
import type { StepState } from '../../design/stepper/card-stepper-reducer';
import { confirmElectrodesAreAttachedSchema, type ConfirmElectrodesAreAttachedFormData } from './schemas';

const REMINDERS = [
  'Ensure that there are batteries in your Quorvane device. 🔋',
  'Press the power button in the bottom-right corner of your device. A red LED should glow if the device is turned on. 🔌',
  'Ensure that your computer is connected to the USB bridge of the device. There should be a green LED on the back if it is connected.',
  'Ensure that you are running the desktop application as an admin so the software can access your USB devices.',
  'Ensure that you apply the electrodes by pressing the adhesive around the edges, NOT pressing the center of the electrode.',
  'Ensure that you use conductive gel when applying electrodes to hairy areas. 🧴',
  'If this is your first time running a scan, be sure to take a thorough read through the procedures in the Quorvane information center below: 📚',
];

export function ConfirmElectrodesAttachedForm({ ref, savedState }: { ref?: Ref<FormRef<ConfirmElectrodesAreAttachedFormData>>; savedState?: StepState }) {
  const { createToast } = useToast();
  return (
    <Form<ConfirmElectrodesAreAttachedFormData>
      id="confirm-electrodes-attached-form"
      ref={ref}
      schema={confirmElectrodesAreAttachedSchema}
      defaultValues={savedState}
      onSubmit={() => {}}
      className="flex flex-col gap-6"
      render={({ form }) => (
        <>
          <h2 className="font-bold">Attach electrodes to designated spots on the patient&apos;s body.</h2>
          <Slideshow slides={howToApplyElectrodesSlides} />
          <FormControl label="Have you attached the 7 front electrodes and 7 back electrodes?" id="electrodes_attached" control={form.control}
            description="Please review the slideshow and information below to confirm that you have prepared for a scan correctly."
            input={({ field, id }) => <Switch id={id} value={field.value === true} onChange={field.onChange} />} />
          <ul className="flex list-disc flex-col gap-2 pl-6">
            {REMINDERS.map((reminder) => <li key={reminder}>{reminder}</li>)}
          </ul>
          <div className="flex flex-row">
            <Button label="Open Quorvane Help & Information Center" icon="open-outline" variant="solid" colorScheme="primary"
              onPress={() => openExternalURL(QUORVANE_INFORMATION_CENTER_URL, createToast)} />
          </div>
        </>
      )}
    />
  );
}
