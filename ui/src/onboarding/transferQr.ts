import QRCode from 'qrcode';

// The private key as a QR image for moving it to a second device.
export function transferQrImage(privateKey: string): Promise<string> {
  return QRCode.toDataURL(privateKey, { width: 200, margin: 2, errorCorrectionLevel: 'M' });
}
