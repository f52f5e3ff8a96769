import * as Sentry from '@sentry/react';
import { useEffect, useRef } from 'react';
import { useToast } from '../../contexts/toasts';
import { LoadingPage } from '../../design/feedback/LoadingPage';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery, useInAppNavigate } from '../../design/navigation';
import { useSignInCallbackPoll } from '../auth/useSignInCallbackPoll';
import { useAuth } from '../auth/useAuth';

function failureMessage(error: unknown): string {
  const message = error instanceof Error ? error.message : undefined;
  return message === undefined || message === '' ? 'An unknown error occurred.' : message;
}

/** The callback page: the identity provider sends the user back here with a code or an error. */
export function AuthorizeScreen() {
  const auth = useAuth();
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  const query = useCurrentQuery();
  const error = query.get('error');
  const errorDescription = query.get('error_description');
  const shownError = useRef<string | null>(null);

  useEffect(() => {
    if (error === null || errorDescription === null) return;
    // Shown once per answer, however often the page draws before it leaves.
    const answer = `${error} - ${errorDescription}`;
    if (shownError.current === answer) return;
    shownError.current = answer;
    console.error('The identity provider answered with an error:', error, errorDescription);
    createToast({ message: `Error: ${answer}`, variant: 'failure' });
    navigate('/');
  });

  useSignInCallbackPoll(auth, (failure) => {
    Sentry.captureException(failure);
    console.error('Failed to redirect after login:', failure);
    createToast({ message: `Failed to redirect after login: ${failureMessage(failure)}`, variant: 'failure' });
    navigate('/');
  });

  return (
    <Page currentHref="/auth/authorize">
      <LoadingPage />
    </Page>
  );
}
