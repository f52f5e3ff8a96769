import type { ColumnDef } from '@tanstack/react-table';
import { useState, type Ref } from 'react';
import { useLocation } from 'react-router';
import { z } from 'zod';
import {
  Alert, alert_variants, Button, buttonColorSchemes, Card, CardStepper, ColorPickerInput, DataTable, DateInput, Dialog,
  Footer, Form, FormControl, H1, HugeStyledLink, Icon, ICON_GLYPH_NAMES, LoadingPage, Navbar, NumberInput, P,
  QuorvaneLogo, Select, SessionStatistic, Skeleton, Spinner, Switch, TextInput, type ButtonVariant,
  type CardStepDefinition, type FormRef,
} from '../../packages/app/src/design';

// Test-only page: one section per interactive part of the UI kit, each with a
// visible log of what its callbacks received, for the browser tests to read.

function Log({ id, entries }: { id: string; entries: string[] }) {
  return <output data-testid={id}>{entries.join('|')}</output>;
}

function useLog(): [string[], (entry: string) => void] {
  const [entries, setEntries] = useState<string[]>([]);
  return [entries, (entry) => setEntries((old) => [...old, entry])];
}

function LocationShown() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

function DialogDemo() {
  const [open, setOpen] = useState(false);
  const [log, add] = useLog();
  return (
    <section>
      <Dialog
        title="Demo dialog"
        description="A dialog for the tests."
        trigger={<Button label="Open dialog" />}
        open={open}
        onOpenChange={(next) => {
          setOpen(next);
          add(String(next));
        }}
        content={<P>Dialog body</P>}
      />
      <Log id="dialog-log" entries={log} />
    </section>
  );
}

const nineOptions = Array.from({ length: 9 }, (_, i) => ({ label: `Option ${i + 1}`, value: `v${i + 1}` }));

function SelectDemo() {
  const [log, add] = useLog();
  return (
    <section className="flex flex-col gap-2">
      <Select id="multi-select" multiple options={nineOptions} placeholder="Choose options" onSelect={(s) => add(JSON.stringify(s ?? null))} />
      <Select id="single-select" options={nineOptions.slice(0, 3)} onSelect={(s) => add(JSON.stringify(s ?? null))} />
      <Log id="select-log" entries={log} />
    </section>
  );
}

function StatisticDemo() {
  return (
    <section className="flex flex-row gap-4">
      <SessionStatistic title="Scans" content="12" hover={{ component: <span data-testid="hover-content">Twelve scans so far</span> }} />
      <a id="outside-link" href="#outside" className="text-[#3B82F6] underline">
        A link elsewhere on the page
      </a>
    </section>
  );
}

function InputsDemo() {
  const [log, add] = useLog();
  return (
    <section className="flex flex-col gap-2">
      <DateInput id="demo-datetime" type="datetime" onSelectedDateChange={(date) => add(`date:${date.toISOString()}`)} />
      <ColorPickerInput id="demo-colour" defaultColor="#ABC" onSelectColor={(hex) => add(`colour:${hex}`)} onBlur={() => add('blur')} />
      <Log id="inputs-log" entries={log} />
    </section>
  );
}

interface Row {
  name: string;
  count: number;
}
const tableColumns: ColumnDef<Row>[] = [
  { id: 'name', header: 'Name', accessorKey: 'name' },
  { id: 'count', header: 'Count', accessorKey: 'count' },
];
const tableRows = () => Array.from({ length: 25 }, (_, i) => ({ name: `Record ${i + 1}`, count: i + 1 }));

function TableDemo() {
  const [data, setData] = useState(tableRows);
  const [log, add] = useLog();
  return (
    <section>
      <DataTable
        columns={tableColumns}
        data={data}
        dataTypeName="Records"
        onRowPress={(row) => add(`press:${row.original.name}`)}
        row_actions={[
          { label: 'Open', icon: 'open-outline', action: (item) => add(`open:${item.name}`) },
          { label: 'Tag as...', icon: 'pricetag-outline', sub: [{ label: 'Tag as urgent', action: (item) => add(`tag:${item.name}`) }] },
        ]}
      />
      <Button label="Revalidate" onPress={() => setData(tableRows())} />
      <Log id="table-log" entries={log} />
    </section>
  );
}

const contactSchema = z.object({
  name: z.string().min(3, 'Name is too short'),
  email: z.string(),
  note: z.string(),
});
type ContactValues = z.infer<typeof contactSchema>;

// A form as screens build them: Enter in a single-line field submits it, as
// its submit button would (disabled until a name is typed); Enter in the note
// starts a new line.
function FormDemo() {
  const [log, add] = useLog();
  return (
    <section>
      <Form<ContactValues>
        id="contact-form"
        schema={contactSchema}
        defaultValues={{ name: '', email: '', note: '' }}
        onSubmit={(values) => add(JSON.stringify(values))}
        render={({ form }) => (
          <>
            {(['name', 'email'] as const).map((name) => (
              <FormControl<ContactValues>
                key={name}
                label={name === 'name' ? 'Contact name' : 'Contact email'}
                id={name}
                control={form.control}
                input={({ field, id }) => (
                  <TextInput id={`contact-${id}`} defaultValue={field.value} onChangeText={field.onChange} onBlur={field.onBlur} />
                )}
              />
            ))}
            <FormControl<ContactValues>
              label="Contact note"
              id="note"
              control={form.control}
              input={({ field, id }) => (
                <TextInput id={`contact-${id}`} multiline defaultValue={field.value} onChangeText={field.onChange} onBlur={field.onBlur} />
              )}
            />
            <Button submit label="Save contact" disabled={!form.watch('name')} />
          </>
        )}
      />
      <Log id="form-log" entries={log} />
    </section>
  );
}

const stepSchema = z.object({ name: z.string().min(1, 'Required') });

function StepPanel({ ref, label }: { ref?: Ref<FormRef<z.infer<typeof stepSchema>>>; label: string }) {
  return (
    <Form
      id={`step-${label}`}
      ref={ref}
      schema={stepSchema}
      defaultValues={{ name: '' }}
      onSubmit={() => {}}
      render={({ form }) => (
        <FormControl
          label={label}
          id="name"
          control={form.control}
          input={({ field, id }) => <TextInput id={`${label}-${id}`} defaultValue={field.value} onChangeText={field.onChange} onBlur={field.onBlur} />}
        />
      )}
    />
  );
}

const steps: CardStepDefinition[] = ['First', 'Second', 'Third'].map((label) => ({
  title: `${label} step`,
  subTitle: `The ${label.toLowerCase()} part`,
  activeStepPanelContent: ({ ref }) => <StepPanel ref={ref} label={label} />,
}));

function StepperDemo() {
  const [log, add] = useLog();
  return (
    <section>
      <CardStepper steps={steps} onSubmit={async (values) => add(JSON.stringify(values))} />
      <Log id="stepper-log" entries={log} />
    </section>
  );
}

function BusyButtonDemo() {
  const [log, add] = useLog();
  const saveSlowly = async () => {
    add('start');
    // The browser test holds the work open until it has pressed the busy
    // button again, so a slow machine cannot end the work before it looks;
    // anyone else waits 600 ms.
    const held = (window as { holdSlowSave?: Promise<void> }).holdSlowSave;
    await (held ?? new Promise((resolve) => setTimeout(resolve, 600)));
    add('end');
  };
  return (
    <section className="flex flex-row items-center gap-2">
      <Button id="save-slowly" label="Save slowly" icon="save" onPress={saveSlowly} />
      <Log id="busy-log" entries={log} />
    </section>
  );
}

const buttonVariants: ButtonVariant[] = ['solid', 'outline', 'ghost'];

// Every look of the kit side by side, for a person checking colours, spacing
// and glyphs at a glance; the browser tests do not press anything here.
function AppearanceDemo() {
  const [on, setOn] = useState(true);
  return (
    <section data-testid="appearance" className="flex flex-col gap-4 p-4">
      <H1>Appearance</H1>
      <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
        {alert_variants.map((variant) => (
          <Alert key={variant} variant={variant} title={`The ${variant} alert`} message="A message in 14 px text." />
        ))}
        <Alert variant="info" message="An alert without a title." />
      </div>
      {buttonVariants.map((variant) => (
        <div key={variant} className="flex flex-row flex-wrap items-center gap-2">
          {buttonColorSchemes.map((scheme) => (
            <Button key={scheme} variant={variant} colorScheme={scheme} icon="add" label={`${variant} ${scheme}`} onPress={() => {}} />
          ))}
          <Button variant={variant} label={`${variant} disabled`} disabled onPress={() => {}} />
          <Button variant={variant} label={`${variant} loading`} loading onPress={() => {}} />
        </div>
      ))}
      <div className="flex flex-row flex-wrap items-center gap-4">
        <Spinner />
        <Spinner size={48} color="tertiary" duration={2000} />
        <Switch id="demo-switch" value={on} onChange={setOn} />
        <Switch id="demo-switch-disabled" value={false} onChange={() => {}} disabled />
        <Skeleton width={120} height={24} />
        <Skeleton width={120} height={24} colorMode="dark" />
        <div className="flex h-[60px] w-[120px] flex-col">
          <Skeleton grow />
        </div>
        <div className="flex h-[60px] w-[80px] flex-col">
          <LoadingPage />
        </div>
      </div>
      <div className="flex flex-row flex-wrap items-center gap-4">
        <TextInput id="demo-text" placeholder="A placeholder" iconLeft="search" />
        <TextInput id="demo-text-disabled" placeholder="Disabled" disabled defaultValue="Not editable" />
        <NumberInput id="demo-number" inputMode="decimal" placeholder="Weight (kg)" />
        <Select id="demo-select-disabled" options={[]} disabled placeholder="A disabled choice" />
        <SessionStatistic title="Average" content="1.25 mV" />
      </div>
      <div className="flex flex-row flex-wrap gap-4">
        <HugeStyledLink label="An in-app tile" href="/account" imageHref={logoForTiles} actualImageWidth={1901} actualImageHeight={425} />
        <QuorvaneLogo />
      </div>
      <div className="flex flex-row flex-wrap gap-2">
        {ICON_GLYPH_NAMES.map((name) => (
          <span key={name} title={name} className="flex flex-col items-center">
            <Icon name={name} size={32} color="tertiary" />
          </span>
        ))}
      </div>
      <Card cardTitle={<span>A card with a raised section</span>} raisedSection={<P className="p-4">The raised pane</P>}>
        <P>The main pane</P>
      </Card>
      <Footer />
    </section>
  );
}

const logoForTiles = 'data:image/svg+xml,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1901 425"><rect width="1901" height="425" fill="#88C7F1"/></svg>',
);

export function Gallery() {
  return (
    <main className="flex flex-col gap-8">
      <Navbar forwardHref="/forward-target" accountHref="/account" />
      <LocationShown />
      <Icon name="settings-outline" size={30} />
      <DialogDemo />
      <SelectDemo />
      <StatisticDemo />
      <InputsDemo />
      <TableDemo />
      <FormDemo />
      <StepperDemo />
      <BusyButtonDemo />
      <AppearanceDemo />
    </main>
  );
}
