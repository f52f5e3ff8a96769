/**
 * Local date and time texts for table rows, the same as the Date methods
 * toLocaleString and toLocaleDateString give, from one formatter each: those
 * methods build a new formatter on every call, which for a few hundred rows
 * kept a page's first drawing busy for tens of milliseconds.
 */
type Formatter = (value: number | string | Date) => string;

function localFormatter(options: Intl.DateTimeFormatOptions): Formatter {
  let format: Intl.DateTimeFormat | undefined;
  return (value) => {
    const date = value instanceof Date ? value : new Date(value);
    // The Date methods write "Invalid Date" where a formatter would throw.
    if (Number.isNaN(date.getTime())) return 'Invalid Date';
    format ??= new Intl.DateTimeFormat(undefined, options);
    return format.format(date);
  };
}

/** As `new Date(value).toLocaleString()`. */
export const localDateTime = localFormatter({ year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric' });

/** As `new Date(value).toLocaleDateString()`. */
export const localDate = localFormatter({ year: 'numeric', month: 'numeric', day: 'numeric' });
