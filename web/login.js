'use strict';
// Sign-in: the password goes only in the body of the POST; the session lives in an HttpOnly cookie.
document.getElementById('login').addEventListener('submit', async (ev) => {
  ev.preventDefault();
  const msg = document.getElementById('message');
  const button = document.getElementById('enter');
  msg.textContent = '';
  // The form's own checks, in the system's words (the browser's would come in its own language).
  for (const [id, text] of [['user', 'Escriba el usuario.'], ['password', 'Escriba la clave.']]) {
    const field = document.getElementById(id);
    if (!(id === 'user' ? field.value.trim() : field.value)) {
      msg.textContent = text;
      field.focus();
      return;
    }
  }
  button.disabled = true;
  try {
    const res = await fetch('/api/login', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        user: document.getElementById('user').value,
        password: document.getElementById('password').value,
      }),
    });
    if (res.ok) {
      window.location.href = '/';
      return;
    }
    let text = 'No se pudo ingresar.';
    try { text = (await res.json()).error || text; } catch (e) { /* not JSON */ }
    msg.textContent = text;
    const pw = document.getElementById('password');
    pw.value = '';
    pw.focus();
  } catch (e) {
    msg.textContent = 'No hay conexión con el servidor.';
  } finally {
    button.disabled = false;
  }
});
