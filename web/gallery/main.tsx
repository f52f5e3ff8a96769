import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter, Route, Routes } from 'react-router';
import { ToastsProvider } from '../../packages/app/src/contexts/toasts';
import { IconFontProvider } from '../../packages/app/src/design';
import '../src/styles/globals.css';
import { Gallery } from './Gallery';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ToastsProvider>
      <BrowserRouter>
        <Routes>
          <Route path="*" element={<Gallery />} />
        </Routes>
      </BrowserRouter>
      <IconFontProvider />
    </ToastsProvider>
  </StrictMode>,
);
