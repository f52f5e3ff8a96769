import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import { ToastsProvider } from '../../contexts/toasts';
import { Button } from '../button/Button';
import { TextInput } from '../inputs/TextInput';
import { Form } from './Form';
import { FormControl, formControlErrorText } from './FormControl';

const { captureException } = vi.hoisted(() => ({ captureException: vi.fn() }));
vi.mock('@sentry/react', () => ({ captureException }));

const schema = z.object({ name: z.string().min(3, 'Name is too short') });

function NameForm({ onSubmit }: { onSubmit: (values: { name: string }) => unknown }) {
  return (
    <ToastsProvider>
      <Form
        id="name-form"
        schema={schema}
        defaultValues={{ name: '' }}
        onSubmit={onSubmit}
        render={({ form }) => (
          <>
            <FormControl
              label="Name"
              id="name"
              control={form.control}
              input={({ field, id }) => <TextInput id={id} defaultValue={field.value} onChangeText={field.onChange} onBlur={field.onBlur} />}
            />
            <Button submit label="Save" />
          </>
        )}
      />
    </ToastsProvider>
  );
}

const typeName = (text: string) => fireEvent.change(screen.getByRole('textbox'), { target: { value: text } });

describe('Form', () => {
  it('shows the schema message and "Form has errors" for invalid values, sending nothing', async () => {
    const onSubmit = vi.fn();
    render(<NameForm onSubmit={onSubmit} />);
    typeName('ab');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('Form has errors')).toBeTruthy();
    expect(screen.getByText('Input Error')).toBeTruthy();
    expect(screen.getByText('Name is too short')).toBeTruthy();
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it('waits for an asynchronous submit and takes no second press meanwhile', async () => {
    let finish!: () => void;
    const onSubmit = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<NameForm onSubmit={onSubmit} />);
    typeName('Alice');
    const save = screen.getByRole('button', { name: 'Save' });
    fireEvent.click(save);
    await waitFor(() => expect(onSubmit).toHaveBeenCalledTimes(1));
    fireEvent.click(save);
    fireEvent.click(save);
    await act(async () => {});
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(save.getAttribute('aria-busy')).toBe('true');
    await act(async () => finish());
    await waitFor(() => expect(save.getAttribute('aria-busy')).toBeNull());
    fireEvent.click(save);
    await waitFor(() => expect(onSubmit).toHaveBeenCalledTimes(2));
  });

  it('reports and shows a failed submission', async () => {
    captureException.mockClear();
    render(<NameForm onSubmit={() => Promise.reject(new Error('Server said no'))} />);
    typeName('Alice');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('Server said no')).toBeTruthy();
    expect(captureException).toHaveBeenCalledTimes(1);
  });
});

describe('FormControl error text', () => {
  it.each([
    ['a message', { type: 'too_small', message: 'Too short' }, 'Too short'],
    ['no message: the field name', { type: 'custom' }, 'dob'],
    ['the required kind', { type: 'required', message: 'x' }, 'This field is required'],
    ['nothing', undefined, ''],
    ['several element errors', { 0: { type: 'x', message: 'First bad' }, 1: { type: 'y' } }, 'First bad, 1'],
  ])('%s', (_name, error, text) => {
    expect(formControlErrorText(error, 'dob')).toBe(text);
  });
});

describe('Button', () => {
  it.each([
    ['children with a label', { label: 'x', children: 'y' }, 'Button takes either children or a label and/or icon, but not both'],
    ['no content', {}, 'Button must have either a label or an icon'],
    ['an unknown variant', { label: 'x', variant: 'fancy' }, 'Unknown button variant: fancy'],
    ['a submit link', { label: 'x', href: '/a', submit: true }, 'Link button cannot also be a submit button'],
    ['an empty link', { label: 'x', href: '' }, 'Link button must have a non-empty href'],
    ['submit and onPress', { label: 'x', submit: true, onPress: () => {} }, 'Button cannot be both a submit button and a pressable button'],
  ])('refuses %s', (_name, props, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Button {...(props as object)} />)).toThrow(message);
  });

  it('does nothing and reports nothing as a submit button outside a form', () => {
    captureException.mockClear();
    render(<Button submit label="Send" />);
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    expect(captureException).not.toHaveBeenCalled();
  });

  it('takes no press while loading or disabled', () => {
    const onPress = vi.fn();
    const { rerender } = render(<Button label="Go" onPress={onPress} loading />);
    fireEvent.click(screen.getByRole('button'));
    rerender(<Button label="Go" onPress={onPress} disabled />);
    fireEvent.click(screen.getByRole('button'));
    expect(onPress).not.toHaveBeenCalled();
  });
});
