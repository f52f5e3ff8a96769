export interface SelectOptionDef {
  label: string;
  value: string;
  icon?: string;
}

/** One value, a list of values (multiple choice), or nothing. */
export type SelectSelection = string | string[] | undefined;

export type SelectPlaceholder =
  | string
  | ((options: SelectOptionDef[], selection: SelectSelection, multiple: boolean) => string);

export interface SelectPreviewInput {
  options: SelectOptionDef[];
  selection: SelectSelection;
  multiple: boolean;
  placeholder?: SelectPlaceholder;
  constantPreviewText?: string;
}

function placeholderText({ options, selection, multiple, placeholder }: SelectPreviewInput, fallback: string): string {
  if (typeof placeholder === 'function') return placeholder(options, selection, multiple);
  return placeholder ?? fallback;
}

export function selectPreviewText(input: SelectPreviewInput): string {
  const { options, selection, multiple, constantPreviewText } = input;
  if (constantPreviewText !== undefined) return constantPreviewText;
  if (multiple) {
    const chosen = Array.isArray(selection) ? selection : [];
    if (chosen.length === 0) return placeholderText(input, 'Select multiple options');
    if (chosen.length > 3) return `${chosen.length}/${options.length} options selected`;
    return options
      .filter((option) => chosen.includes(option.value))
      .map((option) => option.label)
      .join(', ');
  }
  const match = options.find((option) => option.value === selection);
  return match ? match.label : placeholderText(input, 'Select an option');
}

/** The selection after choosing `value`: choosing a chosen value again takes it away. */
export function nextSelection(selection: SelectSelection, value: string, multiple: boolean): SelectSelection {
  if (multiple) {
    if (!Array.isArray(selection)) return [value];
    return selection.includes(value) ? selection.filter((chosen) => chosen !== value) : [...selection, value];
  }
  return selection === value ? undefined : value;
}

export function isSelected(selection: SelectSelection, value: string): boolean {
  return Array.isArray(selection) ? selection.includes(value) : selection === value;
}
