import { Spinner } from './Spinner';

export function LoadingPage() {
  return (
    <div className="flex flex-grow flex-col items-center justify-center">
      <Spinner />
    </div>
  );
}
