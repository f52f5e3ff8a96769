/** The standard display of a page that failed or does not exist: a status code and a short text. */
export function ErrorDisplay({ statusCode, text }: { statusCode: number | string; text: string }) {
  return (
    <div className="flex min-h-screen w-full flex-col items-center justify-center bg-white text-center">
      <div className="flex flex-row items-center">
        <h1 className="mr-5 border-r border-black/30 pr-6 text-2xl font-medium leading-[49px]">{statusCode}</h1>
        <h2 className="text-sm font-normal leading-[49px]">{text}</h2>
      </div>
    </div>
  );
}
