// The page's own script: records the events a filler causes, as a site's framework would see them.
window.seen = [];
for (const type of ["input", "change"]) {
  document.addEventListener(type, (event) => {
    window.seen.push({ type, name: event.target.name, value: event.target.value });
  });
}
window.submitted = 0;
document.addEventListener("submit", () => window.submitted++);
