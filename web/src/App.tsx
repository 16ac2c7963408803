export function App() {
  return (
    <div className="splash" role="status">
      Ferrowin
    </div>
  );
}
