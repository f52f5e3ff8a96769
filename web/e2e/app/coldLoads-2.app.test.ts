import { coldLoadsOfPages } from './coldLoads.ts';

// A third of the pages, opened cold and traced beside the other two thirds.
coldLoadsOfPages(2, 3);
