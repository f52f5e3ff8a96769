import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { expect, it, vi } from 'vitest';
import { Switch } from './Switch';

function LabelledSwitch({ onChange, disabled }: { onChange: (value: boolean) => void; disabled?: boolean }) {
  const [on, setOn] = useState(false);
  return (
    <form>
      <label htmlFor="implants">New implants?</label>
      <Switch id="implants" value={on} disabled={disabled} onChange={(value) => { onChange(value); setOn(value); }} />
    </form>
  );
}

it('is a switch tied to its label that reports each flip, and adds no hidden input to its form', () => {
  const onChange = vi.fn();
  const { container } = render(<LabelledSwitch onChange={onChange} />);
  const control = screen.getByRole('switch', { name: 'New implants?' });
  expect(control.getAttribute('aria-checked')).toBe('false');
  fireEvent.click(control);
  expect(onChange).toHaveBeenLastCalledWith(true);
  expect(control.getAttribute('aria-checked')).toBe('true');
  fireEvent.click(screen.getByText('New implants?'));
  expect(onChange).toHaveBeenLastCalledWith(false);
  expect(control.getAttribute('aria-checked')).toBe('false');
  // A submit of the form must not carry a stray field, nor a press of the switch submit it.
  expect(control.getAttribute('type')).toBe('button');
  expect(container.querySelectorAll('input')).toHaveLength(0);
});

it('does nothing while disabled', () => {
  const onChange = vi.fn();
  render(<LabelledSwitch onChange={onChange} disabled />);
  fireEvent.click(screen.getByRole('switch'));
  expect(onChange).not.toHaveBeenCalled();
});
