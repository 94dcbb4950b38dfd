#!/usr/bin/env python3
# Writes the RTF templates of this folder (run it after changing a layout here;
# the tag syntax is that of platform/rtf/rtftemplate.h).
import os, sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
os.makedirs(OUT, exist_ok=True)


def t(s):
    """Text as RTF in code page 1251 (tags stay plain ASCII)."""
    out = []
    for ch in s:
        o = ord(ch)
        if ch in '\\{}':
            out.append('\\' + ch)
        elif o < 128:
            out.append(ch)
        else:
            b = ch.encode('cp1251')[0]
            out.append("\\'%02x" % b)
    return ''.join(out)


def head(landscape):
    if landscape:
        paper = '\\paperw16838\\paperh11906\\landscape'
    else:
        paper = '\\paperw11906\\paperh16838'
    return ('{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1026\r\n'
            '{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\r\n'
            '{\\colortbl;\\red0\\green0\\blue0;\\red230\\green230\\blue230;}\r\n'
            + paper + '\\margl567\\margr567\\margt567\\margb567\r\n'
            '\\f0\\fs18\r\n')


def para(text, align='ql', size=18, bold=False, space_after=0):
    b = '\\b' if bold else ''
    return '\\pard\\plain\\f0\\fs%d%s\\%s\\sa%d %s\\par\r\n' % (size, b, align, space_after, text)


BORDER = '\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10'


def rowdef(widths, header=False, shade=False, left=0):
    s = '\\trowd\\trgaph57\\trleft%d' % left
    if header:
        s += '\\trhdr'
    x = left
    for w in widths:
        x += w
        s += BORDER + ('\\clcbpat2' if shade else '') + '\\cellx%d' % x
    return s + '\r\n'


def row(widths, cells, aligns=None, bold=False, header=False, shade=False, left=0, size=16):
    s = rowdef(widths, header, shade, left)
    for i, c in enumerate(cells):
        a = (aligns[i] if aligns else 'ql')
        s += '\\pard\\plain\\intbl\\f0\\fs%d%s\\%s %s\\cell\r\n' % (size, '\\b' if bold else '', a, c)
    return s + '\\row\r\n'


def scan(name, body):
    return '<<scan %s>>' % name + body + '<<endscan>>\r\n'


def listing(fname, landscape, dataset, cols, variables=('Owner', 'cTitle', 'cFilter'), extra_top='', detail=None):
    """cols: list of (title, field, width_twips, align, mask)."""
    s = head(landscape)
    s += para('<<Owner>>', bold=True, size=20)
    s += para('', size=10)
    s += para('<<cTitle>>', align='qc', bold=True, size=26, space_after=60)
    s += para('<<cFilter>>', align='qc', size=18, space_after=120)
    s += extra_top
    avail = 15704 if landscape else 10772
    widths = [c[2] for c in cols]
    if sum(widths) > avail:
        widths = [int(w * avail / sum(widths)) for w in widths]
    aligns = [c[3] for c in cols]
    s += row(widths, [t(c[0]) for c in cols], ['qc'] * len(cols), bold=True, header=True, shade=True)
    cells = []
    for c in cols:
        mask = (':' + c[4]) if c[4] else ''
        cells.append('<<%s.%s%s>>' % (dataset, c[1], mask))
    body = row(widths, cells, aligns, bold=bool(detail))
    if detail:
        dname, dcols, dleft = detail
        dw = [c[2] for c in dcols]
        dbody = row(dw, ['<<%s.%s%s>>' % (dname, c[1], (':' + c[4]) if c[4] else '') for c in dcols],
                    [c[3] for c in dcols], left=dleft, size=14)
        body += row(dw, [t(c[0]) for c in dcols], ['qc'] * len(dcols), shade=True, left=dleft, size=14)
        body += scan(dname, dbody)
    s += scan(dataset, body)
    s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
    with open(os.path.join(OUT, fname), 'w', newline='') as f:
        f.write(s)


M = '##0.00'
# Register of accounting documents
docs = [('Дата на Док.', 'DATE_O', 1100, 'qc', 'dd.MM.yyyy'), ('Док.N:', 'INVOICE_NUM', 1100, 'ql', ''),
        ('Сума в лв', 'AMAUNT_ITEMS', 1200, 'qr', M), ('Начислен ДДС', 'AMAUNT_DDS', 1200, 'qr', M),
        ('Всичко  в лв', 'AMAUNT_TOTAL', 1200, 'qr', M), ('Основание', 'OSN', 3400, 'ql', ''),
        ('Дан.N:/Егн', 'EGN', 1200, 'ql', ''), ('Платец', 'CUSTNAME', 2800, 'ql', ''),
        ('Булстат', 'BULSTAT', 1300, 'ql', ''), ('ПКО N:', 'PKO_NUM', 1100, 'ql', '')]
listing('NRpt.rtf', True, 'QryN', docs)
lines = [('С-ка ДТ', 'RDTANS', 1500, 'ql', ''), ('Партида ДТ', 'RDTPART', 2600, 'ql', ''),
         ('С-ка КТ', 'RKTANS', 1500, 'ql', ''), ('Партида КТ', 'RKTPART', 2600, 'ql', ''),
         ('Сума в лв', 'RNVALUE', 1200, 'qr', M), ('Основание за операцията', 'ROSN', 4200, 'ql', '')]
listing('NoRpt.rtf', True, 'QryN', docs, detail=('QryO', lines, 1100))

# Chronological list of operations and account journal
oper = [('Год.', 'NY', 600, 'qc', ''), ('Мес.', 'NM', 500, 'qc', ''), ('Оп. за мес.', 'OMN', 700, 'qr', ''),
        ('Док.N:', 'REF_NUM', 900, 'ql', ''), ('Документ', 'REF', 1000, 'ql', ''),
        ('Дата Док.', 'DATE_D', 1050, 'qc', 'dd.MM.yyyy'), ('С-ка ДТ', 'DTANS', 1300, 'ql', ''),
        ('Партида ДТ', 'DTPART', 1700, 'ql', ''), ('С-ка КТ', 'KTANS', 1300, 'ql', ''),
        ('Партида КТ', 'KTPART', 1700, 'ql', ''), ('Сума в лв', 'NVALUE', 1100, 'qr', '#,##0.00'),
        ('Счетоводен текст', 'OSN', 2500, 'ql', '')]
listing('HronoOperRptnew.rtf', True, 'QryOPer',
        oper + [('Потребител', 'USERNAME', 1300, 'ql', ''), ('Операция', 'KINDOPERNAME', 1300, 'ql', '')])
listing('HronoReport.Rtf', True, 'QryOper', oper)

# Licence fees offered again by the licences program and not taken over
licchk = [('За год.', 'NY', 700, 'qc', ''), ('Дълж.сума', 'SUMATOPAY', 1100, 'qr', M),
          ('Платима до', 'PAYABLETODATE', 1100, 'qc', 'dd.MM.yyyy'), ('Дължими лихви', 'SUMALIX', 1100, 'qr', M),
          ('Док.N:', 'DOCNUM', 1100, 'ql', ''), ('От дата', 'DOCDATE', 1000, 'qc', ''),
          ('Вид', 'KINDDOCNAME', 3000, 'ql', ''), ('Дан.N:[Егн]', 'EGN', 1200, 'ql', ''),
          ('Лице', 'NAME', 3800, 'ql', ''), ('Булстат', 'BULSTAT', 1300, 'ql', '')]
listing('LicChk.rtf', True, 'QryLic', licchk, variables=('Owner', 'cTitle', 'cFilter', 'cToday'),
        extra_top=para('<<cToday>>', align='qr', size=16, space_after=60))

# State of accounts
sins = [('Сметка', 'RANS', 1300, 'ql', ''), ('Наименование', 'RNAME', 3600, 'ql', ''),
        ('Дневен оборот Дебит', 'RDEBIT', 1150, 'qr', M), ('Дневен оборот Кредит', 'RKREDIT', 1150, 'qr', M),
        ('Остатък Салдо ДТ', 'RDTS', 1150, 'qr', M), ('Остатък Салдо КТ', 'RKTS', 1150, 'qr', M),
        ('Натрупан оборот Дебит', 'RNDEBIT', 1150, 'qr', M), ('Натрупан оборот Кредит', 'RNKREDIT', 1150, 'qr', M),
        ('Годишен остатък Салдо ДТ', 'RNDTS', 1150, 'qr', M), ('Годишен остатък Салдо КТ', 'RNKTS', 1150, 'qr', M)]
listing('SinsRpt.rtf', True, 'QrySins', sins,
        extra_top=para(t('Дата: ') + '<<cToday>>', align='qr', size=16, space_after=60))

# Invoice register
inv = [('N:Фактура', 'INVNUM', 1100, 'ql', ''), ('От дата', 'INVDATE', 1050, 'qc', 'dd.MM.yyyy'),
       ('Сума в лв.', 'AMOUNT_ITEMS', 1150, 'qr', M), ('Данъчна основа', 'AMOUNT_DDS_BASE', 1150, 'qr', M),
       ('Нач. ДДС', 'AMOUNT_DDS', 1100, 'qr', M), ('Общо лева', 'AMOUNT_TOTAL', 1150, 'qr', M),
       ('Основание', 'OSN', 3000, 'ql', ''), ('Документ', 'REGNUM', 1100, 'ql', ''),
       ('Издадена на', 'SUPPNAME', 2700, 'ql', ''), ('Дан.N:/Егн', 'DNOM', 1200, 'ql', ''),
       ('Булстат', 'BULSTAT', 1300, 'ql', '')]
listing('InvRpt.rtf', True, 'QryInv', inv)

# Result of the monthly close of rent contracts
rentm = [('Договор N:', 'N_DOG', 1100, 'ql', ''), ('От дата', 'DATE_OK', 1050, 'qc', 'dd.MM.yyyy'),
         ('До дата', 'DATE_DO', 1050, 'qc', 'dd.MM.yyyy'), ('Прикл. на', 'MDATE', 1050, 'qc', 'dd.MM.yyyy'),
         ('Дължими за месеца', 'DEPTSUMA', 1150, 'qr', M), ('Платени за месеца', 'PAIDSUMA', 1150, 'qr', M),
         ('Лихва до момента', 'LSALDO', 1150, 'qr', M), ('Общо дължими', 'ALLDUTY', 1200, 'qr', M),
         ('Наемател', 'CUSTNAME', 3000, 'ql', ''), ('Дан.N: / Егн', 'CUSTEGN', 1200, 'ql', ''),
         ('Булстат', 'CUSTBULSTAT', 1300, 'ql', ''), ('Обект N:', 'OBJ_N', 1100, 'ql', '')]
listing('RentM.Rtf', True, 'QryM', rentm)
# Result of the monthly close of contract obligations
taxm = [('Док.N:', 'N_DOG', 1200, 'ql', ''), ('От дата', 'DATE_OK', 1050, 'qc', 'dd.MM.yyyy'),
        ('До дата', 'DATE_DO', 1050, 'qc', 'dd.MM.yyyy'), ('Прикл. на', 'MDATE', 1050, 'qc', 'dd.MM.yyyy'),
        ('Дължими за месеца', 'DEPTSUMA', 1150, 'qr', M), ('Платени за месеца', 'PAIDSUMA', 1150, 'qr', M),
        ('Лихва до момента', 'LSALDO', 1150, 'qr', M), ('Общо дължими', 'ALLDUTY', 1200, 'qr', M),
        ('Наемател', 'CUSTNAME', 3600, 'ql', ''), ('Дан.N: / Егн', 'CUSTEGN', 1300, 'ql', ''),
        ('Булстат', 'CUSTBULSTAT', 1400, 'ql', '')]
listing('TaxM.Rtf', True, 'QryM', taxm)
# Accounting report of posted monthly closes: each document with its operations
listing('RentMSpr.Rtf', True, 'QryN', docs, detail=('QryO', lines, 1100),
        extra_top=para(t('Дата: ') + '<<cToday>>', align='qr', size=16, space_after=60))
# Accounting report of the booked interest of the day end: each document with its operations
listing('RentOlixSpr.Rtf', True, 'QryN', docs[:-1], detail=('QryO', lines, 1100),
        extra_top=para(t('Дата: ') + '<<cToday>>', align='qr', size=16, space_after=60))
listing('RentOlixTaxSpr.Rtf', True, 'QryN', docs[:-1], detail=('QryO', lines, 1100),
        extra_top=para(t('Дата: ') + '<<cToday>>', align='qr', size=16, space_after=60))
# Financial state of one contract: its documents of a period, each with its operations
contract_lines = [('Дата на опр.', 'DATE_D', 1100, 'qc', 'dd.MM.yyyy'), ('С-ка ДТ', 'DTANS', 1500, 'ql', ''),
                  ('Партида ДТ', 'DTPART', 2400, 'ql', ''), ('С-ка КТ', 'KTANS', 1500, 'ql', ''),
                  ('Партида КТ', 'KTPART', 2400, 'ql', ''), ('Сума в лв', 'NVALUE', 1200, 'qr', M),
                  ('Основание за операцията', 'OSN', 4200, 'ql', '')]
listing('RentEx.rtf', True, 'QryN', docs[:-1], detail=('QryO', contract_lines, 1100),
        extra_top=para('<<cCust>>', size=16, space_after=120) +
        para(t('Дата: ') + '<<cToday>>', align='qr', size=16, space_after=60))

# Yearly financial plan of a contract
months = ['Януари', 'Февруари', 'Март', 'Април', 'Май', 'Юни', 'Юли', 'Август', 'Септември', 'Октомври',
          'Ноември', 'Декември']
s = head(False)
s += para(t('ФИНАНСОВ ПЛАН ЗА ') + '<<c1>>' + t(' г.'), align='qc', bold=True, size=28, space_after=240)
s += para(t('Договор N: ') + '<<c2>>', size=20)
s += para(t('От дата: ') + '<<c3>>' + t('   До дата: ') + '<<c4>>', size=20)
s += para(t('Месечен наем: ') + '<<c5>>', size=20)
s += para(t('Наемател: ') + '<<c6>>', size=20, space_after=240)
s += row([3000, 2200], [t('Месец'), t('Сума в лв')], ['qc', 'qc'], bold=True, shade=True, left=1800, size=20)
for i, m in enumerate(months):
    s += row([3000, 2200], [t(m), '<<m%d>>' % (i + 1)], ['ql', 'qr'], left=1800, size=20)
s += row([3000, 2200], [t('Общо'), '<<mAll>>'], ['ql', 'qr'], bold=True, left=1800, size=20)
s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
open(os.path.join(OUT, 'FinPlan.rtf'), 'w', newline='').write(s)

# Two invoices on one A4 sheet
def invoice(copy):
    s = ''
    s += row([5350, 5350], [t('ПОЛУЧАТЕЛ:'), t('ДОСТАВЧИК:')], ['ql', 'ql'], bold=True, size=16)
    s += row([5350, 5350],
             ['<<cPol>>\\line <<cCity>>, <<cAddr>>\\line ' + t('ЕИК/ЕГН: ') + '<<cBul>>  ' + t('ДДС N: ') +
              '<<cdnom>>\\line ' + t('МОЛ: ') + '<<cMol>>\\line <<zh2>>',
              '<<cinst>>\\line <<cinstNasme>>, <<cinstaddr>>\\line <<cInstBulanddnom>>\\line ' + t('МОЛ: ') +
              '<<cinstmol>>\\line IBAN: <<zBankAcc>>  BIC: <<zBankCode>>\\line <<zBankNAme>> <<zBankBranch>>'],
             ['ql', 'ql'], size=15)
    s += para('', size=8)
    s += para('<<Qfaq>>  N: <<pNorders.RINVOICE_NUM>>   ' + t('Дата: ') + '<<pNorders.RDATE_O:dd.MM.yyyy>>   ' +
              t(copy), align='qc', bold=True, size=22, space_after=60)
    s += para(t('Място на сделката: ') + '<<zNasme>>', size=15)
    w = [5000, 900, 1100, 1400, 1600]
    s += row(w, [t('НАИМЕНОВАНИЕ  /ШИФЪР НА СТОКАТА/   УСЛУГАТА'), t('Мярка'), t('Кол.'), t('Ед. Цена'),
                 t('Стойност')], ['qc'] * 5, bold=True, shade=True, size=15)
    s += scan('pOper', row(w, ['<<pOper.ROSN>>', '<<pOper.RMEASURE>>', '<<pOper.RAMOUNT>>',
                               '<<pOper.RPRICE:##0.00>>', '<<pOper.RNVALUE:##0.00>>'],
                           ['ql', 'qc', 'qr', 'qr', 'qr'], size=15))
    tw = [8400, 1600]
    for label, field in [('Сума', 'RAMAUNT_ITEMS'), ('Данъчна основа', 'RAMAUNT_DDS_BASE'),
                         ('ДДС %', 'RDDSRATE'), ('Начислен ДДС', 'RAMAUNT_DDS'), ('Сума за плащане', 'RAMAUNT_TOTAL')]:
        s += row(tw, [t(label), '<<pNorders.%s:##0.00>>' % field], ['qr', 'qr'], bold=(field == 'RAMAUNT_TOTAL'),
                 size=15)
    s += para(t('Обща стойност(словом): ') + '<<sslovom>>', size=15)
    s += para(t('Дата на данъчно събитие: ') + '<<zOrder_date>>   ' + t('Начин на плащане: ') + '<<kindpay>>',
              size=15)
    s += para(t('Основание за прилагане: ') + '<<pNorders.RAPPLYOSN>>   ' + t('Забележки: ') +
              '<<pNorders.RNOTES>>', size=15)
    s += para(t('Получил:................... ') + '<<zh1>>   ' + t('Л.К.N:/дата ') + '<<zlk>>   ' +
              t('Пълномощно N:/дата ') + '<<zudonum>>', size=15)
    s += para(t('Съставил: ') + '<<zUserName>>', size=15)
    s += para(t('/Подпис/') + '\\tab\\tab\\tab\\tab\\tab\\tab ' + t('/Подпис/'), size=15)
    return s


s = head(False).replace('\\margt567\\margb567', '\\margt400\\margb400')
s += invoice('ОРИГИНАЛ')
s += para('- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -',
          align='qc', size=14, space_after=120)
s += invoice('КОПИЕ')
s += '}\r\n'
open(os.path.join(OUT, 'invoiceprn.rtf'), 'w', newline='').write(s)

# Contract of rent (the demo kinds' contract text)
s = head(False)
s += para(t('ДОГОВОР ЗА НАЕМ N ') + '<<c1>>', align='qc', bold=True, size=28, space_after=120)
s += para(t('Срок: от ') + '<<c2>>' + t(' до ') + '<<c3>>' + t(', условия в сила от ') + '<<c28>>', align='qc',
          size=20, space_after=240)
s += para(t('Основание: ') + '<<c4>>' + t('; ') + '<<c5>>', size=20, space_after=120)
s += para(t('НАЕМАТЕЛ: ') + '<<c9>>' + t(', ЕГН/Дан.N: ') + '<<c7>>' + t(', Булстат: ') + '<<c8>>', size=20)
s += para(t('със седалище ') + '<<c10>>' + t(', адрес ') + '<<c11>>' + t(', ф.д. ') + '<<c12>>' + t(' на ') +
          '<<c13>>', size=20)
s += para(t('представляван от ') + '<<c15>>' + t(', ЕГН ') + '<<c14>>' + t(', ') + '<<c18>>' + t(', живущ в ') +
          '<<c16>>' + t(', ') + '<<c17>>' + t(', тел. ') + '<<c19>>', size=20, space_after=240)
s += para(t('ОБЕКТ: ') + '<<c20>>' + t(' ') + '<<c21>>' + t(', ') + '<<c27>>' + t(', ') + '<<c22>>' + t(' ') +
          '<<c23>>', size=20)
s += para(t('Площ ') + '<<c24>>' + t(' кв.м., търговска площ ') + '<<c25>>' + t(' кв.м., ползване: ') + '<<c26>>' +
          t(', дейност: ') + '<<c29>>' + t(', вид: ') + '<<c30>>' + t(', зона ') + '<<c31>>', size=20)
s += para(t('Схема ') + '<<c32>>' + t(', кв. N ') + '<<c33>>' + t(' ') + '<<c34>>' + t(', парцел ') + '<<c35>>' +
          t(', МПС ') + '<<c36>>', size=20, space_after=240)
s += para(t('Месечен наем: ') + '<<c6>>', bold=True, size=22, space_after=480)
s += para(t('НАЕМОДАТЕЛ: ..................                НАЕМАТЕЛ: ..................'), size=20)
s += '}\r\n'
open(os.path.join(OUT, 'DogRent.rtf'), 'w', newline='').write(s)
# Outcome of a mass change of rents (the percentage takes the format the program gives its
# column: a tag holds no blank)
rentupd = [('Дог.N:', 'N_Dog', 1300, 'ql', ''), ('От дата', 'Date_Pr', 1100, 'qc', 'dd.MM.yyyy'),
           ('Стара наемна цена', 'Rent', 1300, 'qr', M), ('[+/-]', 'Sign', 600, 'qc', ''),
           ('%', 'Pr', 1000, 'qr', ''), ('Нова наемна цена', 'RentNew', 1300, 'qr', M),
           ('Наемател', 'Name', 4500, 'ql', ''), ('Дан.N:/Егн', 'Egn', 1400, 'ql', ''),
           ('Булстат', 'Bulstat', 1500, 'ql', '')]
s = head(True)
s += para('<<cOwner>>', bold=True, size=20)
s += para(t('Актуализация на наемна цена по договори в масов режим'), align='qc', bold=True, size=26,
          space_after=60)
s += para('<<cFilter>>', align='qc', size=18, space_after=60)
s += para('<<cToday>>', align='qr', size=16, space_after=120)
rw = [c[2] for c in rentupd]
s += row(rw, [t(c[0]) for c in rentupd], ['qc'] * len(rentupd), bold=True, header=True, shade=True)
s += scan('Rows', row(rw, ['<<Rows.%s%s>>' % (c[1], (':' + c[4]) if c[4] else '') for c in rentupd],
                      [c[3] for c in rentupd]))
s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
open(os.path.join(OUT, 'RentUpd.Rtf'), 'w', newline='').write(s)
print('ok')

# Register of rent relations: the listed contracts with each one's tenant and object
s = head(True)
s += para(t('Дата: ') + '<<cToday>>', align='qr', size=16)
s += para(t('РЕГИСТЪР - НАЕМНИ ОТНОШЕНИЯ'), align='qc', bold=True, size=26, space_after=60)
s += para('<<cFilter>>', align='qc', size=18, space_after=120)
w = [1500, 1050, 1050, 4200, 4400, 1300, 1200]
s += row(w, [t('Договор N:'), t('От дата'), t('До дата'), t('Наемател'), t('Обект'), t('Вид'), t('Наем')],
         ['qc'] * 7, bold=True, header=True, shade=True)
s += scan('ViewDogRent', row(w, ['<<ViewDogRent.RN_DOG>>', '<<ViewDogRent.RDATE_OK:dd.MM.yyyy>>',
                                 '<<ViewDogRent.RDATE_DO:dd.MM.yyyy>>',
                                 '<<ViewDogRent.RCUSTNAME>>\\line <<c1>>', '<<c2>>\\line <<c3>>',
                                 '<<ViewDogRent.RVIDNAME>>', '<<ViewDogRent.RRENT:#,##0.00>>'],
                             ['ql', 'qc', 'qc', 'ql', 'ql', 'ql', 'qr']))
s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
open(os.path.join(OUT, 'dogrentspr.rtf'), 'w', newline='').write(s)

# One monthly invoice of rent, printed from the certification window
s = head(False)
body = ''
body += row([5350, 5350], [t('ПОЛУЧАТЕЛ:'), t('ДОСТАВЧИК:')], ['ql', 'ql'], bold=True, size=16)
body += row([5350, 5350],
            ['<<Cust.RNAME>>\\line <<Cust.RNASMENAME>>, <<Cust.RADDR>>\\line ' + t('ЕИК/ЕГН: ') +
             '<<Cust.RBULSTAT>> <<Cust.REGN>>\\line ' + t('ДДС N: ') + '<<Cust.RVATN>>\\line ' + t('МОЛ: ') +
             '<<Cust.RMOL>>',
             '<<cinst>>\\line <<cinstNasme>>, <<cinstaddr>>\\line <<cInstBulanddnom>>\\line ' + t('МОЛ: ') +
             '<<cinstmol>>'],
            ['ql', 'ql'], size=15)
body += para('', size=8)
body += para('<<qfaq>>  N: <<InvPro.INVNUM>>   ' + t('Дата: ') + '<<InvPro.INVDATE:dd.MM.yyyy>>   ' +
             t('ОРИГИНАЛ'), align='qc', bold=True, size=22, space_after=60)
body += para(t('Място на сделката: ') + '<<zNasme>>   ' + t('Договор N: ') + '<<InvPro.N_DOG>>', size=15)
w = [7000, 1000, 2000]
body += row(w, [t('Основание'), t('Кол.'), t('Стойност')], ['qc'] * 3, bold=True, shade=True, size=15)
body += row(w, ['<<InvPro.OSN>>', '1', '<<InvPro.AMAUNT_ITEMS:##0.00>>'], ['ql', 'qc', 'qr'], size=15)
tw = [8000, 2000]
for label, field in [('Данъчна основа', 'AMOUNT_DDS_BASE'), ('ДДС %', 'DDSRATE'), ('Начислен ДДС', 'AMAUNT_DDS'),
                     ('Сума за плащане', 'AMAUNT_TOTAL')]:
    body += row(tw, [t(label), '<<InvPro.%s:##0.00>>' % field], ['qr', 'qr'], bold=(field == 'AMAUNT_TOTAL'),
                size=15)
body += para(t('Обща стойност(словом): ') + '<<sslovom>>', size=15)
body += para(t('Основание за прилагане: ') + '<<InvPro.APPLYOSN>>', size=15)
body += para(t('Плащане по банкова сметка: ') + 'IBAN: <<zBankAcc>>  BIC: <<zBankCode>>  <<zBankNAme>>  '
             '<<zBankBranch>>', size=15)
body += para(t('Съставил: ') + '<<zUserName>>', size=15)
body += para(t('/Подпис/') + '\\tab\\tab\\tab\\tab\\tab\\tab ' + t('/Подпис/'), size=15)
s += scan('InvPro', body)
s += '}\r\n'
open(os.path.join(OUT, 'invoiceprn3.rtf'), 'w', newline='').write(s)

# The register of monthly invoices: the table of the listed invoices
inv = [('Фактура N:', 'INVNUM', 1100, 'ql', ''), ('От дата', 'INVDATE', 1000, 'qc', 'dd.MM.yyyy'),
       ('Сума', 'AMAUNT_ITEMS', 1100, 'qr', '#,##0.00'), ('ДДС %', 'DDSRATE', 600, 'qr', '##0.00'),
       ('Данъчна основа', 'AMOUNT_DDS_BASE', 1100, 'qr', '#,##0.00'), ('ДДС', 'AMAUNT_DDS', 1000, 'qr', '#,##0.00'),
       ('Всичко', 'AMAUNT_TOTAL', 1100, 'qr', '#,##0.00'), ('Дан.N:', 'DNOM', 1100, 'ql', ''),
       ('Булстат', 'BULSTAT', 1100, 'ql', ''), ('Лице', 'CUSTNAME', 2800, 'ql', ''),
       ('Основание', 'OSN', 2900, 'ql', ''), ('Договор', 'N_DOG', 1000, 'ql', ''),
       ('От дата', 'DATE_OK', 1000, 'qc', 'dd.MM.yyyy')]
listing('invpro.rtf', True, 'InvPro', inv)

# The invoices of the register, one after another: the bank of each invoice (or the institution's)
s = head(False)
body = ''
body += row([5350, 5350], [t('ПОЛУЧАТЕЛ:'), t('ДОСТАВЧИК:')], ['ql', 'ql'], bold=True, size=16)
body += row([5350, 5350],
            ['<<Cust.RNAME>>\\line <<Cust.RNASMENAME>>, <<Cust.RADDR>>\\line ' + t('ЕИК/ЕГН: ') +
             '<<Cust.RBULSTAT>> <<Cust.REGN>>\\line ' + t('ДДС N: ') + '<<Cust.RVATN>>\\line ' + t('МОЛ: ') +
             '<<Cust.RMOL>>',
             '<<cinst>>\\line <<cinstNasme>>, <<cinstaddr>>\\line <<cInstBulanddnom>>\\line ' + t('МОЛ: ') +
             '<<cinstmol>>'],
            ['ql', 'ql'], size=15)
body += para('', size=8)
body += para('<<qfaq>>  N: <<InvPro.INVNUM>>   ' + t('Дата: ') + '<<InvPro.INVDATE:dd.MM.yyyy>>', align='qc',
             bold=True, size=22, space_after=60)
body += para(t('Място на сделката: ') + '<<zNasme>>   ' + t('Договор N: ') + '<<InvPro.N_DOG>>   ' + t('от ') +
             '<<InvPro.DATE_OK:dd.MM.yyyy>>', size=15)
w = [7000, 1000, 2000]
body += row(w, [t('Основание'), t('Кол.'), t('Стойност')], ['qc'] * 3, bold=True, shade=True, size=15)
body += row(w, ['<<InvPro.OSN>>', '1', '<<InvPro.AMAUNT_ITEMS:##0.00>>'], ['ql', 'qc', 'qr'], size=15)
tw = [8000, 2000]
for label, field in [('Данъчна основа', 'AMOUNT_DDS_BASE'), ('ДДС %', 'DDSRATE'), ('Начислен ДДС', 'AMAUNT_DDS'),
                     ('Сума за плащане', 'AMAUNT_TOTAL')]:
    body += row(tw, [t(label), '<<InvPro.%s:##0.00>>' % field], ['qr', 'qr'], bold=(field == 'AMAUNT_TOTAL'),
                size=15)
body += para(t('Обща стойност(словом): ') + '<<sslovom>>', size=15)
body += para(t('Основание за прилагане: ') + '<<InvPro.APPLYOSN>>', size=15)
body += para(t('Плащане по банкова сметка: ') + 'IBAN: <<zBankAcc>>  BIC: <<zBankCode>>  <<zBankNAme>>  '
             '<<zBankBranch>>', size=15)
body += para(t('Съставил: ') + '<<zUserName>>', size=15)
body += para(t('/Подпис/') + '\\tab\\tab\\tab\\tab\\tab\\tab ' + t('/Подпис/'), size=15, space_after=240)
body += '\\page\r\n'
s += scan('InvPro', body)
s += '}\r\n'
open(os.path.join(OUT, 'invoiceprn2.rtf'), 'w', newline='').write(s)

# Envelopes of the register's invoices: the date, the addressee and the postal code, one to a page
s = head(True)
body = ''
body += para(t('Дата: ') + '<<c3>>', size=16, space_after=1800)
body += '\\pard\\plain\\f0\\fs24\\li7000\\ql <<Cust.RNAME>>\\par\r\n'
body += '\\pard\\plain\\f0\\fs24\\li7000\\ql <<Cust.RSTREETNAME>> <<Cust.RADDR>>\\par\r\n'
body += '\\pard\\plain\\f0\\fs24\\li7000\\ql <<cpkod>> <<Cust.RNASMENAME>>\\par\r\n'
body += '\\page\r\n'
s += scan('InvPro', body)
s += '}\r\n'
open(os.path.join(OUT, 'etiketinv.rtf'), 'w', newline='').write(s)

# The rent report program: the documents of a period by contract (model 0) and the documents
# with their contracts (model 1), each document with its operations
rent_ops = [('Дата на опр.', 'DATE_D', 1100, 'qc', 'dd.MM.yyyy'), ('С-ка ДТ', 'DTANS', 1500, 'ql', ''),
            ('Партида ДТ', 'DTPART', 2400, 'ql', ''), ('С-ка КТ', 'KTANS', 1500, 'ql', ''),
            ('Партида КТ', 'KTPART', 2400, 'ql', ''), ('Сума в лв', 'NVALUE', 1200, 'qr', M),
            ('Основание за операцията', 'OSN', 4200, 'ql', '')]
rent_docs = [('Дата на Док.', 'DATE_O', 1100, 'qc', 'dd.MM.yyyy'), ('Док.N:', 'INVOICE_NUM', 1100, 'ql', ''),
             ('Документ', 'REF', 900, 'ql', ''), ('Сума в лв', 'AMAUNT_ITEMS', 1200, 'qr', M),
             ('Начислен ДДС', 'AMAUNT_DDS', 1200, 'qr', M), ('Всичко  в лв', 'AMAUNT_TOTAL', 1200, 'qr', M),
             ('Основание', 'OSN', 3700, 'ql', ''), ('Платец', 'CUSTNAME', 3000, 'ql', ''),
             ('ПКО N:', 'PKO_NUM', 1100, 'ql', '')]


def cells(dataset, cols):
    return ['<<%s.%s%s>>' % (dataset, c[1], (':' + c[4]) if c[4] else '') for c in cols]


def rent_report(fname, contract_level):
    s = head(True)
    s += para('<<Owner>>', bold=True, size=20)
    s += para('', size=10)
    s += para('<<cTitle>>', align='qc', bold=True, size=26, space_after=120)
    s += para('<<cToday>>', align='qr', size=16, space_after=120)
    dw = [c[2] for c in rent_docs]
    ow = [c[2] for c in rent_ops]
    ops = row(ow, [t(c[0]) for c in rent_ops], ['qc'] * len(rent_ops), shade=True, left=1100, size=14)
    ops += scan('QryO', row(ow, cells('QryO', rent_ops), [c[3] for c in rent_ops], left=1100, size=14))
    doc = row(dw, cells('QryN', rent_docs), [c[3] for c in rent_docs], bold=True) + ops
    if contract_level:
        body = para(t('Договор N: ') + '<<QryDog.RN_DOG>>' + t(' от ') + '<<QryDog.RDATE_OK:dd.MM.yyyy>>' +
                    t(' до ') + '<<QryDog.RDATE_DO:dd.MM.yyyy>>' + t('   Наемател: ') + '<<QryDog.RCUSTNAME>>' +
                    t('   Прекратен: ') + '<<c1>>', bold=True, size=18, space_after=60)
        body += row(dw, [t(c[0]) for c in rent_docs], ['qc'] * len(rent_docs), bold=True, shade=True)
        body += scan('QryN', doc)
        body += para('', size=10, space_after=120)
        s += scan('QryDog', body)
    else:
        model1 = [('Договор N:', 'N_DOG', 1100, 'ql', ''), ('От дата', 'DATE_OK', 1050, 'qc', 'dd.MM.yyyy'),
                  ('Вид', 'CODENAEM', 600, 'qc', '')] + rent_docs
        w = [c[2] for c in model1]
        avail = 15704
        if sum(w) > avail:
            w = [int(x * avail / sum(w)) for x in w]
        s += row(w, [t(c[0]) for c in model1], ['qc'] * len(model1), bold=True, header=True, shade=True)
        s += scan('QryN', row(w, cells('QryN', model1), [c[3] for c in model1], bold=True) + ops)
    s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
    with open(os.path.join(OUT, fname), 'w', newline='') as f:
        f.write(s)


rent_report('RentExspr.rtf', True)
rent_report('RentNExspr.rtf', False)

# Notification letters to tenants, one to a page: the closes' and the report's (Wmail.rtf; the
# object set QryMobj is empty in the close of obligations) and the preventive control's
def letter(fname, main, contract, lines):
    s = head(False)
    body = ''
    body += '\\pard\\plain\\f0\\fs22\\li5200\\ql ' + t('ДО') + '\\par\r\n'
    body += '\\pard\\plain\\f0\\fs22\\b\\li5200\\ql <<QryC.RNAME>>\\par\r\n'
    body += '\\pard\\plain\\f0\\fs22\\li5200\\ql <<QryC.RSTREETNAME>> <<QryC.RADDR>>\\par\r\n'
    body += '\\pard\\plain\\f0\\fs22\\li5200\\ql\\sa600 <<QryC.RNASMENAME>>\\par\r\n'
    body += para(t('УВЕДОМИТЕЛНО ПИСМО'), align='qc', bold=True, size=28, space_after=360)
    body += para(t('Уважаеми г-н/г-жо ') + '<<Family>>,', size=22, space_after=240)
    for line in lines:
        body += '\\pard\\plain\\f0\\fs22\\fi567\\qj\\sa120 ' + line + '\\par\r\n'
    body += para('', size=22, space_after=600)
    body += '\\pard\\plain\\f0\\fs22\\li5200\\ql ' + t('С уважение,') + '\\par\r\n'
    body += '\\page\r\n'
    s += scan(main, body)
    s += '}\r\n'
    open(os.path.join(OUT, fname), 'w', newline='').write(s)


letter('Wmail.rtf', 'QryM', 'QryR', [
    t('Уведомяваме Ви, че по договор за наем N: ') + '<<QryR.RN_DOG>>' + t(' от ') + '<<QryR.RDATE_OK>>' +
    t(' към ') + '<<QryM.MDATE>>' + t(' дължите наем в размер на ') + '<<nGlav>>' + t(' лв. и лихва ') +
    '<<QryM.LSALDO:##0.00>>' + t(' лв., общо ') + '<<QryM.ALLDUTY:##0.00>>' + t(' лв.'),
    t('Моля да заплатите задълженията си в 7-дневен срок от получаването на писмото.')])
letter('Wmailprevent.rtf', 'QryR', 'QryA', [
    t('Уведомяваме Ви, че срокът на договор за наем N: ') + '<<QryA.RN_DOG>>' + t(' от ') + '<<QryA.RDATE_OK>>' +
    t(' изтича на ') + '<<QryA.RDATE_DO>>' + t('.'),
    t('Към ') + '<<today>>' + t(' задълженията по договора са: главница ') + '<<c4>>' + t(', лихва ') +
    '<<c5>>' + t(', общо ') + '<<c6>>' + t('.'),
    t('Моля, свържете се с нас за подновяване на договора или за предаване на обекта.')])


# Address labels of the closes and the report (etiket.rtf) and of the preventive control
# (etiketprev.rtf), one to a page: the date, the addressee and the postal code
def labels(fname, main):
    s = head(True)
    body = ''
    body += para(t('Дата: ') + '<<c3>>', size=16, space_after=1800)
    body += '\\pard\\plain\\f0\\fs24\\li7000\\ql <<QryC.RNAME>>\\par\r\n'
    body += '\\pard\\plain\\f0\\fs24\\li7000\\ql <<QryC.RSTREETNAME>> <<QryC.RADDR>>\\par\r\n'
    body += '\\pard\\plain\\f0\\fs24\\li7000\\ql <<cpkod>> <<QryC.RNASMENAME>>\\par\r\n'
    body += '\\page\r\n'
    s += scan(main, body)
    s += '}\r\n'
    open(os.path.join(OUT, fname), 'w', newline='').write(s)


labels('etiket.rtf', 'QryM')
labels('etiketprev.rtf', 'QryR')


# Financial-state report of rent contracts: each contract with its object (c1, c2 set per row),
# by contracts (ReportSprEx.rtf) and by objects (ReportSprExObj.rtf)
def state_report(fname, by_object):
    s = head(True)
    s += para('<<Owner>>', bold=True, size=20)
    s += para('', size=10)
    s += para('<<cTitle>>', align='qc', bold=True, size=26, space_after=60)
    s += para('<<cFilter>>', align='qc', size=18, space_after=60)
    s += para(t('Дата: ') + '<<cToday>>', align='qr', size=16, space_after=120)
    cols = [('Договор N:', 'N_DOG', 1000, 'ql', ''), ('От дата', 'DATE_OK', 950, 'qc', 'dd.MM.yyyy'),
            ('Месечен наем', 'DEPTSUMA', 1050, 'qr', M), ('Дължими до днес', 'OLD_DT_SUMA', 1100, 'qr', M),
            ('Платени до днес', 'OLD_KT_SUMA', 1100, 'qr', M), ('Остатък за плащане', 'OLD_SD_SUMA', 1100, 'qr', M),
            ('Начислени лихви', 'NEW_DT_SUMA', 1050, 'qr', M), ('Платени лихви', 'NEW_KT_SUMA', 1050, 'qr', M),
            ('Остатък лихви', 'NEW_SD_SUMA', 1050, 'qr', M), ('Общо дължими', 'ALLDUTY', 1100, 'qr', M),
            ('Надплатени', 'PAIDSUMA', 1000, 'qr', M), ('Наемател', 'CUSTNAME', 2950, 'ql', ''),
            ('Дан.N: / Егн', 'CUSTEGN', 1150, 'ql', '')]
    widths = [c[2] for c in cols]
    s += row(widths, [t(c[0]) for c in cols], ['qc'] * len(cols), bold=True, header=True, shade=True)
    body = ''
    if by_object:
        body += para(t('Обект:') + '<<c2>>,<<c1>>', bold=True, size=16)
    body += row(widths, ['<<QryM.%s%s>>' % (c[1], (':' + c[4]) if c[4] else '') for c in cols],
                [c[3] for c in cols])
    if not by_object:
        body += row([sum(widths)], [t('Обект:') + '<<c2>>,<<c1>>'], ['ql'], size=14)
    s += scan('QryM', body)
    s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
    open(os.path.join(OUT, fname), 'w', newline='').write(s)


state_report('ReportSprEx.rtf', False)
state_report('ReportSprExObj.rtf', True)

# Financial analysis of contracts: accrued over the term against paid until today (c1, c2 per row)
def analysis_report():
    s = head(True)
    s += para('<<Owner>>', bold=True, size=20)
    s += para('', size=10)
    s += para('<<cTitle>>', align='qc', bold=True, size=26, space_after=60)
    s += para('<<cFilter>>', align='qc', size=18, space_after=60)
    s += para(t('Дата: ') + '<<cToday>>', align='qr', size=16, space_after=120)
    cols = [('Договор N:', 'N_DOG', 1200, 'ql', ''), ('От дата', 'DATE_OK', 1050, 'qc', 'dd.MM.yyyy'),
            ('До дата', 'DATE_DO', 1050, 'qc', 'dd.MM.yyyy'), ('Начислени', 'DT', 1300, 'qr', M),
            ('Платени', 'KT', 1300, 'qr', M), ('Остатък', 'SD', 1300, 'qr', M),
            ('Наемател', 'CUSTNAME', 3600, 'ql', ''), ('Дан.N: / Егн', 'CUSTEGN', 1300, 'ql', ''),
            ('Булстат', 'CUSTBULSTAT', 1300, 'ql', '')]
    widths = [c[2] for c in cols]
    s += row(widths, [t(c[0]) for c in cols], ['qc'] * len(cols), bold=True, header=True, shade=True)
    body = row(widths, ['<<QryM.%s%s>>' % (c[1], (':' + c[4]) if c[4] else '') for c in cols],
               [c[3] for c in cols])
    body += row([sum(widths)], [t('Обект:') + '<<c2>>, <<c1>>'], ['ql'], size=14)
    s += scan('QryM', body)
    s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
    open(os.path.join(OUT, 'ReportAnalizeEx.rtf'), 'w', newline='').write(s)


analysis_report()


# Objects by street (streetSpr.rtf) and by kind of object, activity and use (mobjspr.rtf): one row
# per contract, its texts in variables set per record
def objects_report(fname, title, cols, totals):
    s = head(True)
    s += para('<<cOwner>>', bold=True, size=20)
    s += para('', size=10)
    s += para(t(title), align='qc', bold=True, size=26, space_after=60)
    s += para('<<cfilter>>', align='qc', size=18, space_after=60)
    s += para(t('Дата: ') + '<<ctoday>>', align='qr', size=16, space_after=120)
    widths = [c[2] for c in cols]
    s += row(widths, [t(c[0]) for c in cols], ['qc'] * len(cols), bold=True, header=True, shade=True)
    s += scan('QryM', row(widths, [c[1] for c in cols], [c[3] for c in cols]))
    if totals:
        s += row(widths, [t('Общо:')] + [''] * (len(cols) - 4) + ['<<n6>>', '<<n7>>', '<<n8>>'],
                 ['ql'] + ['ql'] * (len(cols) - 4) + ['qr'] * 3, bold=True)
    s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
    open(os.path.join(OUT, fname), 'w', newline='').write(s)


objects_report('streetSpr.rtf', 'Обекти разположени на улица',
               [('N', '<<c1>>', 500, 'qc'), ('Договор N:', '<<c2>>', 1300, 'ql'),
                ('Обект', '<<QryM.NAME>>', 2200, 'ql'), ('Наемател', '<<c4>>', 4600, 'ql'),
                ('Вид на обекта', '<<c5>>', 3600, 'ql'), ('Търг. площ кв.м.', '<<c9>>', 1200, 'qr')], False)
objects_report('mobjspr.rtf', 'Обекти по вид дейност',
               [('N', '<<c1>>', 500, 'qc'), ('Вид дейност', '<<c2>>', 1700, 'ql'),
                ('Наемател', '<<c3>>', 3600, 'ql'), ('Площ кв.м.', '<<c4>>', 900, 'qr'),
                ('Обект', '<<c5>>', 3300, 'ql'), ('Дебит', '<<c6>>', 1300, 'qr'),
                ('Кредит', '<<c7>>', 1300, 'qr'), ('Салдо', '<<c8>>', 1300, 'qr')], True)

# Address list of the tenants of the financial-state report, sorted by name
listing('abv_rent.Rtf', False, 'mtF',
        [('Наемател', 'RNAME', 3400, 'ql', ''), ('Дан.N: / Егн', 'REGN', 1200, 'ql', ''),
         ('Булстат', 'RBULSTAT', 1300, 'ql', ''), ('Населено място', 'RNASMENAME', 1700, 'ql', ''),
         ('Адрес', 'RADDR', 2300, 'ql', ''), ('Телефон', 'RPHONE', 1200, 'ql', '')])
# Its variables are cOwner, cFilter and cToday; the title is its own.
abv = open(os.path.join(OUT, 'abv_rent.Rtf'), newline='').read()
abv = abv.replace('<<Owner>>', '<<cOwner>>').replace('<<cTitle>>', t('Адресни данни за наематели'))
abv = abv.replace('<<cFilter>>', '<<cFilter>>\\par\r\n' + t('Дата: ') + '<<cToday>>', 1)
open(os.path.join(OUT, 'abv_rent.Rtf'), 'w', newline='').write(abv)


# The household-waste fee letters, one to a page: the letter row, its contract, object and person
def trash_letter():
    s = head(False)
    body = ''
    body += '\\pard\\plain\\f0\\fs22\\li5200\\ql ' + t('ДО') + '\\par\r\n'
    body += '\\pard\\plain\\f0\\fs22\\b\\li5200\\ql <<mtTrash.Cust_name>>\\par\r\n'
    body += '\\pard\\plain\\f0\\fs22\\li5200\\ql <<mtTrash.Cust_addr>>\\par\r\n'
    body += '\\pard\\plain\\f0\\fs22\\li5200\\ql\\sa600 <<mtTrash.Cust_nasme>>\\par\r\n'
    body += para(t('УВЕДОМИТЕЛНО ПИСМО'), align='qc', bold=True, size=28, space_after=360)
    body += para(t('Уважаеми г-н/г-жо ') + '<<mtTrash.Family>>,', size=22, space_after=240)
    body += ('\\pard\\plain\\f0\\fs22\\fi567\\qj\\sa120 ' + t('Уведомяваме Ви, че по договор за наем N: ') +
             '<<QryDog.N_DOG>>' + t(' за обект ') + '<<QryObj.RNAME>>' + t(' дължимата годишна такса битови '
             'отпадъци е ') + '<<mtTrash.yearsuma:##0.00>>' + t(' лв.') + '\\par\r\n')
    body += ('\\pard\\plain\\f0\\fs22\\fi567\\qj\\sa120 ' + t('При плащане на цялата сума до края на първото '
             'тримесечие ползвате отстъпка от ') + '<<mtTrash.discount:##0.00>>' + t(' % и заплащате ') +
             '<<mtTrash.m1:##0.00>>' + t(' лв.') + '\\par\r\n')
    body += ('\\pard\\plain\\f0\\fs22\\fi567\\qj\\sa120 ' + t('При разсрочено плащане вноските са: I трим. ') +
             '<<mtTrash.m2:##0.00>>' + t(' лв., II трим. ') + '<<mtTrash.m3:##0.00>>' + t(' лв., III трим. ') +
             '<<mtTrash.m4:##0.00>>' + t(' лв., IV трим. ') + '<<mtTrash.m5:##0.00>>' + t(' лв.') + '\\par\r\n')
    body += para('', size=22, space_after=600)
    body += '\\pard\\plain\\f0\\fs22\\li5200\\ql ' + t('С уважение,') + '\\par\r\n'
    body += '\\page\r\n'
    s += scan('mtTrash', body)
    s += '}\r\n'
    open(os.path.join(OUT, 'dutytrash.rtf'), 'w', newline='').write(s)


trash_letter()


# Rent contracts of the common reports and the preventive control, landscape: each contract of
# QryR (the columns of ViewDogRent); the preventive windows add under each its object (c1), tenant
# (c2), representative (c3) and balances (c4 principal, c5 interest, c6 their sum)
def contracts_report(fname, title, details):
    s = head(True)
    s += para('<<Owner>>', bold=True, size=20)
    s += para('', size=10)
    s += para('<<cTitle>>' + (t(' ') + title if title else ''), align='qc', bold=True, size=26, space_after=60)
    s += para('<<cFilter>>', align='qc', size=18, space_after=60)
    s += para(t('Дата: ') + '<<cToday>>', align='qr', size=16, space_after=120)
    cols = [('Договор N:', 'RN_DOG', 1300, 'ql', ''), ('От дата', 'RDATE_OK', 1100, 'qc', 'dd.MM.yyyy'),
            ('До дата', 'RDATE_DO', 1100, 'qc', 'dd.MM.yyyy'), ('Мес.наем [лв.]', 'RRENT', 1300, 'qr', M),
            ('Вид', 'RVIDNAME', 2300, 'ql', ''), ('Наемател', 'RCUSTNAME', 4200, 'ql', ''),
            ('Егн [Дан.N:]', 'RCUSTEGN', 1400, 'ql', ''), ('Булстат', 'RCUSTBULSTAT', 1500, 'ql', ''),
            ('Обект N:', 'ROBJ_N', 1500, 'ql', '')]
    widths = [c[2] for c in cols]
    s += row(widths, [t(c[0]) for c in cols], ['qc'] * len(cols), bold=True, header=True, shade=True)
    body = row(widths, ['<<QryR.%s%s>>' % (c[1], (':' + c[4]) if c[4] else '') for c in cols],
               [c[3] for c in cols])
    if details:
        full = [sum(widths)]
        body += row(full, [t('Обект:') + '<<c1>>'], ['ql'], size=14)
        body += row(full, [t('Наемател: ') + '<<c2>>'], ['ql'], size=14)
        body += row(full, [t('Представляващ: ') + '<<c3>>'], ['ql'], size=14)
        body += row(full, [t('Главница: ') + '<<c4>>' + t('   Лихви: ') + '<<c5>>' + t('   Общо: ') + '<<c6>>'],
                    ['ql'], size=14)
    s += scan('QryR', body)
    s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
    open(os.path.join(OUT, fname), 'w', newline='').write(s)


contracts_report('RentAfterDate_Do.rtf', '', True)
contracts_report('RentAfterDate_DoEx.rtf', '', True)
contracts_report('RentEnded.rtf', '', False)


# The alphabetical index of tenants: citizens (ABC_0.Rtf, mtF) and business entities with their
# representative (ABC_1.Rtf, mtO nested under each mtF)
def tenants_index(fname, title, entities):
    s = head(False)
    s += para('<<cOwner>>', bold=True, size=20)
    s += para('', size=10)
    s += para(t(title), align='qc', bold=True, size=26, space_after=60)
    s += para('<<cFilter>>', align='qc', size=18, space_after=60)
    s += para(t('Дата: ') + '<<cToday>>', align='qr', size=16, space_after=120)
    cols = [('Наемател', 'RNAME', 3600, 'ql', ''), ('Егн / Дан.N:' if not entities else 'Дан.N:', 'REGN', 1300, 'ql', ''),
            ('Булстат', 'RBULSTAT', 1400, 'ql', ''), ('Населено място', 'RNASMENAME', 1800, 'ql', ''),
            ('Адрес', 'RADDR', 2672, 'ql', '')]
    widths = [c[2] for c in cols]
    s += row(widths, [t(c[0]) for c in cols], ['qc'] * len(cols), bold=True, header=True, shade=True)
    body = row(widths, ['<<mtF.%s>>' % c[1] for c in cols], [c[3] for c in cols], bold=entities)
    if entities:
        rep = [('Представляващ', 'RNAME', 3600), ('Длъжност', 'RPVIDNAME', 2000), ('Егн', 'REGN', 1300),
               ('Адрес', 'RADDR', 2800), ('Телефон', 'RPHONE', 1072)]
        rw = [c[2] for c in rep]
        body += scan('mtO', row(rw, ['<<mtO.%s>>' % c[1] for c in rep], ['ql'] * len(rep), size=14))
    s += scan('mtF', body)
    s += '\\pard\\plain\\f0\\fs18\\par\r\n}\r\n'
    open(os.path.join(OUT, fname), 'w', newline='').write(s)


tenants_index('ABC_0.Rtf', 'Азбучник - Наематели физически лица', False)
tenants_index('ABC_1.Rtf', 'Азбучник - Наематели стопански субекти', True)
