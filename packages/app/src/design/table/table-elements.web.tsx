import type { ComponentProps } from 'react';

// The platform's table elements; the kit's Table draws with these alone.
export const TableElement = (props: ComponentProps<'table'>) => <table {...props} />;
export const TableHead = (props: ComponentProps<'thead'>) => <thead {...props} />;
export const TableBody = (props: ComponentProps<'tbody'>) => <tbody {...props} />;
export const TableFoot = (props: ComponentProps<'tfoot'>) => <tfoot {...props} />;
export const TableRow = (props: ComponentProps<'tr'>) => <tr {...props} />;
export const TableHeaderCell = (props: ComponentProps<'th'>) => <th {...props} />;
export const TableCell = (props: ComponentProps<'td'>) => <td {...props} />;
