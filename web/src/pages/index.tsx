export default function HomeScreen() {
  return (
    <main className="m-3 flex flex-1 flex-col items-center justify-center gap-2 p-3 sm:gap-4">
      <h1 className="text-4xl font-bold text-tertiary">Quorvane</h1>
      <p className="max-w-xl text-center text-tertiary">
        Quorvane measures electrical signals across the body with a clinic scanner and turns them into clear health
        insights.
      </p>
    </main>
  );
}
