export * from './statistic-hover.web';
