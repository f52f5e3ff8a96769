import { ToastsProvider } from '@quorvane/app';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { RouterProvider } from 'react-router';
import { startDevelopmentExtras } from './developmentExtras';
import { createQuorvaneRouter } from './router';
import './styles/globals.css';

startDevelopmentExtras();

const router = createQuorvaneRouter();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ToastsProvider>
      <RouterProvider router={router} />
    </ToastsProvider>
  </StrictMode>,
);
