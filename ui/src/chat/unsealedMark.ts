// What came unsealed (stickers, polls, gifts) is the service's word, not the
// sender's seal: the page says so wherever it shows one, so that a sticker or a
// poll "from" a contact is not read as hers.
export const UNSEALED_MARK = 'через сервер, без шифрования';
export const UNSEALED_EXPLAINED = 'Это прошло через сервер открытым: сервер мог его изменить или написать сам';
