import type { ColumnDef } from '@tanstack/react-table';
import { useState, type Ref } from 'react';
import { useLocation } from 'react-router';
import { z } from 'zod';
import {
  Button, CardStepper, ColorPickerInput, DataTable, DateInput, Dialog, Form, FormControl, Icon, Navbar, P, Select,
  SessionStatistic, TextInput, type CardStepDefinition, type FormRef,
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
      <StepperDemo />
    </main>
  );
}
