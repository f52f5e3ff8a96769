import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ToastsProvider } from '../../../packages/app/src/contexts/toasts';
import { IconFontProvider } from '../../../packages/app/src/design';
import '../../src/styles/globals.css';
import { AnalysisGallery } from './AnalysisGallery';
import { AnalysisSession } from './session';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ToastsProvider>
      <AnalysisSession>
        <AnalysisGallery />
      </AnalysisSession>
      <IconFontProvider />
    </ToastsProvider>
  </StrictMode>,
);
